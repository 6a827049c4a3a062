#pragma once

#include <QWidget>

class ElementCommands;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

// "Параметры": kind and number of alternatives of a new switch.
class TForm7 : public QWidget
{
    Q_OBJECT
public:
    explicit TForm7(ElementCommands &commands, QWidget *parent = nullptr);

    QRadioButton *RadioButton1;
    QRadioButton *RadioButton2;
    QLabel *Label1;
    QLabel *Label2;
    QComboBox *ComboBox1;
    QPushButton *Button1;

    // "OK": makes the switch on the level shown now, then hides the dialog.
    void Button1Click();

private:
    ElementCommands &m_commands;
};
