#include "edit/Unit3.h"

TForm3::TForm3(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Описание процесса"));
    move(267, 182);
    resize(414, 97);
}
