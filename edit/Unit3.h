#pragma once

#include <QWidget>

// "Описание процесса": names the responsible person and the action of a process.
class TForm3 : public QWidget
{
    Q_OBJECT
public:
    explicit TForm3(QWidget *parent = nullptr);
};
