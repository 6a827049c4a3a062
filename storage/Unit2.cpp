/*
 * Makes a small empty window, a separate one even under a parent.
 */
#include "storage/Unit2.h"

TForm2::TForm2(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Form2"));
    resize(200, 80);
}
