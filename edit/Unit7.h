#pragma once

#include <QWidget>

// "Параметры": kind and number of alternatives of a new switch.
class TForm7 : public QWidget
{
    Q_OBJECT
public:
    explicit TForm7(QWidget *parent = nullptr);
};
