#pragma once

#include <QWidget>

// Holds the save command; never shown.
class TForm2 : public QWidget
{
    Q_OBJECT
public:
    explicit TForm2(QWidget *parent = nullptr);
};
