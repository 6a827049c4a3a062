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

    QLabel *Label1;
    QLineEdit *Edit1;
    QPushButton *Button1;

    // "Задать": names the element picked last, then hides the dialog.
    void Button1Click();

private:
    ElementCommands &m_commands;
};
