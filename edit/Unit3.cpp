/*
 * Builds a fixed form with two text fields and passes what they hold to the element commands as a
 * process's two names. openFor has to run first: it stores the slot that the button handler later
 * writes to. The form is hidden rather than destroyed, so its fields carry over from one opening
 * to the next.
 */
#include "edit/Unit3.h"

#include "edit/elementcommands.h"
#include "model/model.h"
#include "widgets/formcontrols.h"
#include "widgets/handler.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TForm3::TForm3(ElementCommands &commands, QWidget *parent) : ElementDialog(parent, SecondaryWindow), m_commands(commands)
{
    setUpWindow(this, "Form3", QStringLiteral("Описание процесса"), {267, 182}, clientOf({414, 97}));

    Label1 = placed(new QLabel(QStringLiteral("Ответственное Лицо"), this), "Label1", {8, 8, 106, 13});
    Label2 = placed(new QLabel(QStringLiteral("Описание действия"), this), "Label2", {8, 40, 100, 13});
    Edit1 = placed(new QLineEdit(QStringLiteral("Person"), this), "Edit1", {120, 8, 201, 21});
    Edit2 = placed(new QLineEdit(QStringLiteral("Action"), this), "Edit2", {120, 40, 201, 21});
    Button1 = placed(new QPushButton(QStringLiteral("Сохранить"), this), "Button1", {328, 8, 73, 57});

    platform::connectHandler(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    new DialogKeys(this, Button1);
}

void TForm3::openFor(ElementSlot *slot)
{
    // Only the pointer is kept, so the slot must still exist when the button is clicked. With null
    // the button merely hides the form.
    NamedSlot = slot;
    // An element that has names shows them, so that changing one field
    // keeps the other; an unnamed one gets the texts typed last.
    if (slot && slot->Element && (!slot->Element->UpperName.isEmpty() || !slot->Element->LowerName.isEmpty())) {
        // Both fields are replaced even if one name is empty. With an upper name "Ann" and no
        // lower name, Edit2 is cleared, so text typed for an earlier element is not saved onto
        // this one.
        Edit1->setText(slot->Element->UpperName);
        Edit2->setText(slot->Element->LowerName);
    }
    Edit1->setFocus();
    Edit1->selectAll();
}

void TForm3::Button1Click()
{
    if (NamedSlot)
        m_commands.nameProcess(*NamedSlot, Edit1->text(), Edit2->text());
    hide();
}
