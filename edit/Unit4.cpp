#include "edit/Unit4.h"

TForm4::TForm4(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Описание Объекта"));
    move(192, 107);
    resize(343, 63);
}
