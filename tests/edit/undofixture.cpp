/*
 * Puts a described model into the running editor and works on it as a user would, through clicks,
 * menus and dialogs. loadModel writes the text to a database file and has Form1 load it; the other
 * methods then act on or read what Form1 holds, so a test calls loadModel first. Two snapshots
 * serve for comparison: model() describes the level in memory, savedRows() what a save writes.
 */
#include "undofixture.h"

#include "../storage/modeltext.h"
#include "../storage/storagefixture.h"

#include "app/forms.h"
#include "edit/Unit3.h"
#include "edit/Unit4.h"
#include "model/geometry.h"
#include "widgets/seams.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>

void UndoFixture::loadModel(const QString &text)
{
    const QString path = m_files.filePath(QStringLiteral("model-%1.db").arg(++m_count));
    NewModelFile(path);
    ExecOn(path, {QStringLiteral("create table Staff(ID int, Dept int)"), QStringLiteral("create table Depts(ID int)")});
    SaveModel(path, *ModelFromText(text));
    // The seam outlives this call, so path is captured by value. It must be set before the click
    // that asks for a file.
    platform::seams().openFile = [path](QWidget *, const QString &) { return path; };
    Form1->LoadButton->click();
}

QString UndoFixture::model() const
{
    QString text = DescribeModel(*Form1->RootLevel).remove(QStringLiteral(" selected"));
    text += QStringLiteral("\ntables:");
    for (int i = 0; i < Form1->TableCount; ++i)
        text += QLatin1Char(' ') + Form1->TableSlots[i]->Element->TableName;
    return text;
}

QStringList UndoFixture::savedRows()
{
    const QString path = m_files.filePath(QStringLiteral("rows.db"));
    // The same file name serves every call, so rows of an earlier snapshot must go first.
    QFile::remove(path);
    NewModelFile(path);
    SaveModel(path, *Form1->RootLevel);
    QStringList rows;
    for (const char *table : {"Objects", "Arches", "Relations"})
        rows << QLatin1String(table) << RowsOf(path, QLatin1String(table));
    return rows;
}

void UndoFixture::chooseFor(int slot, const QString &item)
{
    const QPoint at = centreOf(element(slot));
    // The first element under the point gets the first menu.
    int first = slot;
    for (int i = 0; i < MaxElements; ++i)
        if (level().ElementSlots[i].Used && ContainsPoint(element(i), at.x(), at.y())) {
            first = i;
            break;
        }
    // A lower slot covering this centre would take the choice instead, so test models must keep
    // the centre clear.
    Q_ASSERT(first == slot);
    menuChoices = {item};
    rightClick(at.x(), at.y());
    menuChoices.clear();
}

void UndoFixture::name(int slot, const QString &upper, const QString &lower)
{
    // A Process has two texts; for other kinds lower is ignored.
    if (element(slot).Kind == Process) {
        chooseFor(slot, QStringLiteral("N1"));
        Form3->Edit1->setText(upper);
        Form3->Edit2->setText(lower);
        Form3->Button1->click();
    } else {
        chooseFor(slot, QStringLiteral("N2"));
        Form4->Edit1->setText(upper);
        Form4->Button1->click();
    }
}

int UndoFixture::steps() const
{
    return Form1->history().stack().count();
}

QString UndoFixture::undoText() const
{
    return Form1->UndoChange->text();
}
