#pragma once

#include "platform/canvas.h"

#include <QWidget>

struct DiagramState;

namespace platform {
class CanvasView;
}

// "Концептуальная Модель БД": the conceptual model of the designed tables.
class TForm6 : public QWidget
{
    Q_OBJECT
public:
    explicit TForm6(const DiagramState &model, QWidget *parent = nullptr);

    platform::Canvas &canvas() { return m_surface; }

    // Clears the surface and draws the model of the designed tables.
    void FormCreate();

    platform::CanvasView *Image1;

private:
    const DiagramState &m_model;
    platform::Canvas m_surface{2000, 2000};
};
