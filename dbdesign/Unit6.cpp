#include "dbdesign/Unit6.h"

#include "model/state.h"
#include "platform/canvasview.h"
#include "platform/formcontrols.h"
#include "platform/seams.h"

#include <QScrollArea>
#include <QVBoxLayout>

TForm6::TForm6(const DiagramState &model, QWidget *parent) : QWidget(parent, SecondaryWindow), m_model(model)
{
    setUpWindow(this, "Form6", QStringLiteral("Концептуальная Модель БД"), {228, 149}, clientOf({742, 525}));

    platform::PrepareCanvas(m_surface);

    Image1 = new platform::CanvasView(m_surface);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(m_surface.width(), m_surface.height());
    auto *scroll = new QScrollArea(this);
    scroll->setWidget(Image1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    FormCreate();
}

void TForm6::FormCreate()
{
    platform::ClearToWhite(m_surface);
    PseudoRandom random(platform::seams().randomSeed());
    paint(LayOutTables(m_state, DesignedTables(m_model), std::ref(random)));
}

void TForm6::paint(const ConceptualPicture &picture)
{
    for (const TableBox &box : picture.Boxes) {
        m_surface.setBrushColor(HeaderFill);
        m_surface.Rectangle(box.Left, box.Top, box.Right, box.Top + 19);
        m_surface.TextOut(box.Left + 3, box.Top + 1, box.TableName);
        for (int f = 0; f < box.FieldNames.size(); ++f) {
            const int top = box.Top + 18 * f + 18;
            m_surface.setBrushColor(box.FieldFills[f]);
            m_surface.Rectangle(box.Left, top, box.Right, top + 19);
            m_surface.TextOut(box.Left + 3, top + 1, box.FieldNames[f]);
        }
    }
    // Lines after all boxes, so they cross over them.
    for (const QPolygon &line : picture.KeyLines)
        m_surface.Polyline(line.constData(), int(line.size()));
}
