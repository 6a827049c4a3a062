#include "edit/Unit3.h"

#include "edit/elementcommands.h"
#include "edit/formfont.h"
#include "platform/handler.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TForm3::TForm3(ElementCommands &commands, QWidget *parent) : QWidget(parent, Qt::Window), m_commands(commands)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Описание процесса"));
    setFont(formFont());
    move(267, 182);
    resize(414, 97);

    Label1 = new QLabel(QStringLiteral("Ответственное Лицо"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 8, 106, 13);
    Label2 = new QLabel(QStringLiteral("Описание действия"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(8, 40, 100, 13);
    Edit1 = new QLineEdit(QStringLiteral("Person"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(120, 8, 201, 21);
    Edit2 = new QLineEdit(QStringLiteral("Action"), this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setGeometry(120, 40, 201, 21);
    Button1 = new QPushButton(QStringLiteral("Сохранить"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(328, 8, 73, 57);

    platform::connectHandler(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

void TForm3::Button1Click()
{
    m_commands.nameProcess(Edit1->text(), Edit2->text());
    hide();
}
