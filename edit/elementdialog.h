#pragma once

#include <QHideEvent>
#include <QWidget>

struct ElementSlot;

// A dialog that edits the element it was opened for, whatever is selected
// meanwhile, until it closes or that element is deleted.
class ElementDialog : public QWidget
{
public:
    using QWidget::QWidget;

    // The element of slot was deleted: a dialog open for it closes unwritten.
    void elementDeleted(const ElementSlot &slot)
    {
        if (NamedSlot == &slot)
            hide();
    }

    // The slot of the element being edited; null while the dialog is closed.
    ElementSlot *NamedSlot = nullptr;

protected:
    void hideEvent(QHideEvent *event) override
    {
        // Closed by the program or the user, the dialog edits nothing until
        // it is opened again; a minimised one keeps its element.
        if (!event->spontaneous())
            NamedSlot = nullptr;
        QWidget::hideEvent(event);
    }
};
