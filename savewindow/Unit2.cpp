#include "savewindow/Unit2.h"

#include "history/modelhistory.h"
#include "model/state.h"
#include "storage/writer.h"
#include "widgets/formcontrols.h"
#include "widgets/handler.h"

#include <QLineEdit>
#include <QPushButton>

TForm2::TForm2(DiagramState &model, ModelHistory &history, platform::Connection &connection, platform::Query &query,
    QWidget *parent)
    : QWidget(parent, Qt::Window), m_model(model), m_history(history), m_connection(connection), m_query(query)
{
    // Never shown: no place of its own, and just large enough for its two
    // controls.
    setUpWindow(this, "Form2", QStringLiteral("Form2"), {0, 0}, clientOf({145, 103}));

    // The text of Edit1 never reaches the database: the tables are fixed.
    Edit1 = placed(new QLineEdit(QStringLiteral("Edit1"), this), "Edit1", {8, 8, 121, 21});
    Button1 = placed(new QPushButton(QStringLiteral("Button1"), this), "Button1", {8, 40, 75, 25});
    platform::connectHandler(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

void TForm2::Button1Click()
{
    m_model.LoadedRevision = ModelWriter(m_connection, m_query).save(*m_model.RootLevel, m_model.LoadedRevision).Number;
    m_history.markSaved();
    hide();
}
