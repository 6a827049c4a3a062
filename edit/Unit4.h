#pragma once

#include <QWidget>

class ElementCommands;
class QLabel;
class QLineEdit;
class QPushButton;

// "Описание Объекта": names an object.
class TForm4 : public QWidget
{
    Q_OBJECT
public:
    explicit TForm4(ElementCommands &commands, QWidget *parent = nullptr);

    QLabel *Label1;       // "Имя Объекта"
    QLineEdit *Edit1;     // the object's name
    QPushButton *Button1; // "Задать"

    // "Задать": names the element picked last, then hides the dialog.
    void Button1Click();

private:
    ElementCommands &m_commands;
};
