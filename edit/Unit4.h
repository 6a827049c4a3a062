#pragma once

#include <QWidget>

// "Описание Объекта": names an object.
class TForm4 : public QWidget
{
    Q_OBJECT
public:
    explicit TForm4(QWidget *parent = nullptr);
};
