/*
 * Builds a small form with one text field and passes its text to the element commands as an
 * object's name. openFor stores the target slot and prepares the field; the button handler then
 * uses that slot and hides the form.
 */
#include "edit/Unit4.h"

#include "edit/elementcommands.h"
#include "model/model.h"
#include "widgets/formcontrols.h"
#include "widgets/handler.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TForm4::TForm4(ElementCommands &commands, QWidget *parent) : ElementDialog(parent, SecondaryWindow), m_commands(commands)
{
    setUpWindow(this, "Form4", QStringLiteral("Описание Объекта"), {192, 107}, clientOf({343, 63}));

    Label1 = placed(new QLabel(QStringLiteral("Имя Объекта"), this), "Label1", {8, 8, 69, 13});
    Edit1 = placed(new QLineEdit(QStringLiteral("Object"), this), "Edit1", {80, 8, 161, 21});
    Button1 = placed(new QPushButton(QStringLiteral("Задать"), this), "Button1", {256, 8, 75, 25});

    platform::connectHandler(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    new DialogKeys(this, Button1);
}

void TForm4::openFor(ElementSlot *slot)
{
    // The slot is remembered by address until the button is clicked, so it must live that long.
    // Null is accepted: the field keeps its text and the button names nothing.
    NamedSlot = slot;
    // A named object shows its own name; an unnamed one the text typed last.
    if (slot && slot->Element && !slot->Element->UpperName.isEmpty())
        Edit1->setText(slot->Element->UpperName);
    Edit1->setFocus();
    Edit1->selectAll();
}

void TForm4::Button1Click()
{
    if (NamedSlot)
        m_commands.nameObject(*NamedSlot, Edit1->text());
    hide();
}
