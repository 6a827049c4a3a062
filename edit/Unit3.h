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

    QLabel *Label1;       // "Ответственное Лицо"
    QLabel *Label2;       // "Описание действия"
    QLineEdit *Edit1;     // the responsible person
    QLineEdit *Edit2;     // the action
    QPushButton *Button1; // "Сохранить"

    // "Сохранить": names the element picked last, then hides the dialog.
    void Button1Click();

private:
    ElementCommands &m_commands;
};
