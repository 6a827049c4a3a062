/*
 * Shows the designed tables as boxes and key lines in a scrolling window. FormCreate lays the
 * tables out into a picture of plain coordinates; while there is no surface the picture waits in
 * m_drawn, and afterwards it is painted at once. canvas() makes the surface on first use and
 * paints the waiting picture, so both orders of calls end in a drawing.
 */
#include "dbdesign/Unit6.h"

#include "model/state.h"
#include "widgets/canvasview.h"
#include "widgets/formcontrols.h"
#include "widgets/seams.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

TForm6::TForm6(const DiagramState &model, QWidget *parent) : QWidget(parent, SecondaryWindow), m_model(model)
{
    setUpWindow(this, "Form6", QStringLiteral("Концептуальная Модель БД"), {228, 149}, clientOf({742, 525}));

    m_scroll = new QScrollArea(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);

    FormCreate();
}

platform::Canvas &TForm6::canvas()
{
    if (!m_surface) {
        m_surface = std::make_unique<platform::Canvas>(2000, 2000);
        platform::PrepareCanvas(*m_surface);
        // Must follow the creation of m_surface, which paint() dereferences. The exchange leaves
        // m_drawn empty, as later pictures go straight to the surface.
        paint(std::exchange(m_drawn, {}));

        Image1 = new platform::CanvasView(*m_surface);
        Image1->setObjectName(QStringLiteral("Image1"));
        Image1->setFixedSize(m_surface->width(), m_surface->height());
        m_scroll->setWidget(Image1);
        // Added to a scroll area that may already show.
        Image1->show();
    }
    return *m_surface;
}

void TForm6::showEvent(QShowEvent *event)
{
    canvas();
    QWidget::showEvent(event);
}

void TForm6::FormCreate()
{
    PseudoRandom random(platform::seams().randomSeed());
    ConceptualPicture picture = LayOutTables(m_state, DesignedTables(m_model), std::ref(random));
    if (!m_surface) {
        m_drawn = std::move(picture);
        return;
    }
    platform::ClearToWhite(*m_surface);
    paint(picture);
}

void TForm6::paint(const ConceptualPicture &picture)
{
    platform::Canvas &surface = *m_surface;
    for (const TableBox &box : picture.Boxes) {
        surface.setBrushColor(HeaderFill);
        surface.Rectangle(box.Left, box.Top, box.Right, box.Top + 19);
        surface.TextOut(box.Left + 3, box.Top + 1, box.TableName);
        for (int f = 0; f < box.FieldNames.size(); ++f) {
            // Bands step by 18 pixels but are 19 high, so neighbours share a border line: with Top
            // at 10 the header spans 10 to 29 (exclusive), field 0 starts at 28 and field 1 at 46.
            const int top = box.Top + 18 * f + 18;
            surface.setBrushColor(box.FieldFills[f]);
            surface.Rectangle(box.Left, top, box.Right, top + 19);
            surface.TextOut(box.Left + 3, top + 1, box.FieldNames[f]);
        }
    }
    // Lines after all boxes, so they cross over them.
    for (const QPolygon &line : picture.KeyLines)
        surface.Polyline(line.constData(), int(line.size()));
}
