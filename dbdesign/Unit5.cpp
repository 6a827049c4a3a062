#include "dbdesign/Unit5.h"

TForm5::TForm5(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Описание Отношений в БД"));
    move(199, 151);
    resize(701, 441);
}
