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

    QRadioButton *RadioButton1; // "Растождествление": a split
    QRadioButton *RadioButton2; // "Отождествление": a join
    QLabel *Label1;             // "Количество"
    QLabel *Label2;             // "альтернатив"
    QComboBox *ComboBox1;       // "2", "3", "4": the number of alternatives
    QPushButton *Button1;       // "OK"

    // "OK": makes the switch on the level shown now, then hides the dialog.
    void Button1Click();

private:
    ElementCommands &m_commands;
};
