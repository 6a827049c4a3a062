#include "edit/Unit7.h"

TForm7::TForm7(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(QStringLiteral("Параметры"));
    move(166, 150);
    resize(243, 81);
}
