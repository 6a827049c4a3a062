#pragma once

#include "edit/elementdialog.h"

class ElementCommands;
struct ElementSlot;
class QLabel;
class QLineEdit;
class QPushButton;

// "Описание процесса": names the responsible person and the action of a process.
class TForm3 : public ElementDialog
{
    Q_OBJECT
public:
    explicit TForm3(ElementCommands &commands, QWidget *parent = nullptr);

    QLabel *Label1;       // "Ответственное Лицо"
    QLabel *Label2;       // "Описание действия"
    QLineEdit *Edit1;     // the responsible person
    QLineEdit *Edit2;     // the action
    QPushButton *Button1; // "Сохранить"

    // Makes the dialog name the element of slot, with the person's text
    // selected so that typing replaces it.
    void openFor(ElementSlot *slot);
    // "Сохранить": names the element the dialog was opened for, then hides
    // the dialog.
    void Button1Click();

private:
    ElementCommands &m_commands;
};
