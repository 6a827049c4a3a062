#pragma once

#include "edit/elementdialog.h"

class ElementCommands;
struct ElementSlot;
class QLabel;
class QLineEdit;
class QPushButton;

// "Описание Объекта": names an object.
class TForm4 : public ElementDialog
{
    Q_OBJECT
public:
    explicit TForm4(ElementCommands &commands, QWidget *parent = nullptr);

    QLabel *Label1;       // "Имя Объекта"
    QLineEdit *Edit1;     // the object's name
    QPushButton *Button1; // "Задать"

    // Makes the dialog name the element of slot, with the name selected so
    // that typing replaces it.
    void openFor(ElementSlot *slot);
    // "Задать": names the element the dialog was opened for, then hides the
    // dialog.
    void Button1Click();

private:
    ElementCommands &m_commands;
};
