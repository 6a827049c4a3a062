#pragma once

#include <QWidget>

// "Описание Отношений в БД": the table designer of an object.
class TForm5 : public QWidget
{
    Q_OBJECT
public:
    explicit TForm5(QWidget *parent = nullptr);
};
