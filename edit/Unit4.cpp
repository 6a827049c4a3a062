#include "edit/Unit4.h"

#include "edit/elementcommands.h"
#include "edit/formfont.h"
#include "platform/handler.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TForm4::TForm4(ElementCommands &commands, QWidget *parent) : QWidget(parent, Qt::Window), m_commands(commands)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Описание Объекта"));
    setFont(formFont());
    move(192, 107);
    resize(343, 63);

    Label1 = new QLabel(QStringLiteral("Имя Объекта"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 8, 69, 13);
    Edit1 = new QLineEdit(QStringLiteral("Object"), this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(80, 8, 161, 21);
    Button1 = new QPushButton(QStringLiteral("Задать"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(256, 8, 75, 25);

    platform::connectHandler(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

void TForm4::Button1Click()
{
    m_commands.nameObject(Edit1->text());
    hide();
}
