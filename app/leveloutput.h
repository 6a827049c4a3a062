#pragma once

class QWidget;
struct DiagramState;

// The level shown as a picture: exported to an SVG or PNG file chosen in
// the save dialog, or printed on a page with its caption.
class LevelOutput
{
public:
    explicit LevelOutput(const DiagramState &model) : m_model(model) { }

    void exportLevel(QWidget *dialogParent);
    void printLevel(QWidget *dialogParent);

private:
    const DiagramState &m_model;
};
