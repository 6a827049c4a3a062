#pragma once

#include <QWidget>

class ElementCommands;
class QLabel;
class QLineEdit;
class QPushButton;

// "Описание процесса": names the responsible person and the action of a process.
class TForm3 : public QWidget
{
    Q_OBJECT
public:
    explicit TForm3(ElementCommands &commands, QWidget *parent = nullptr);

    QLabel *Label1;
    QLabel *Label2;
    QLineEdit *Edit1;
    QLineEdit *Edit2;
    QPushButton *Button1;

    // "Сохранить": names the element picked last, then hides the dialog.
    void Button1Click();

private:
    ElementCommands &m_commands;
};
