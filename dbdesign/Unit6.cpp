#include "dbdesign/Unit6.h"

#include "model/state.h"
#include "platform/canvasview.h"

#include <QScrollArea>
#include <QVBoxLayout>

TForm6::TForm6(const DiagramState &model, QWidget *parent)
    : QWidget(parent, Qt::Window), m_model(model)
{
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("Концептуальная Модель БД"));
    move(228, 149);
    resize(742, 525);

    m_surface.setFont(QStringLiteral("Courier New"), 10);
    m_surface.setBrushColor(platform::clWhite);
    m_surface.FloodFill(1, 1, platform::clRed);

    Image1 = new platform::CanvasView(m_surface);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(m_surface.width(), m_surface.height());
    // The surface is larger than the window, which scrolls over it.
    auto *scroll = new QScrollArea(this);
    scroll->setWidget(Image1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    FormCreate();
}

void TForm6::FormCreate()
{
    // The conceptual view is drawn from the designed tables; until the
    // designer records one there is nothing on the surface to draw.
}
