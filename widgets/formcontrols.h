#pragma once

#include <QAbstractButton>
#include <QEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

// Helpers for windows laid out by hand, control by control.

// The font of the windows and their controls: "MS Sans Serif", 11 pixels.
// Where that face is missing, a sans face of Arial's metrics is closest.
inline QFont formFont()
{
    QFont f;
    f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    f.setPixelSize(11);
    return f;
}

// What the frame of a classic window takes from its outer size: a 4-pixel
// border on each side, and a caption bar above the client area.
inline constexpr QSize ClassicFrame(8, 30);

// The window type of a secondary window, made with the main window as its
// parent: window managers keep a dialog above its parent, and X11 marks only
// dialog types as transient for it. Still modeless, still with every button.
inline constexpr Qt::WindowFlags SecondaryWindow = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
    | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;

// The client area of a window whose size is known with frame and caption.
inline QSize clientOf(const QSize &outerSize)
{
    return outerSize - ClassicFrame;
}

// Gives a window its name, caption and font, puts its frame's corner at
// corner and gives it a client area of clientSize.
inline void setUpWindow(
    QWidget *window, const char *name, const QString &caption, const QPoint &corner, const QSize &clientSize)
{
    window->setObjectName(QLatin1String(name));
    window->setWindowTitle(caption);
    window->setFont(formFont());
    window->move(corner);
    window->resize(clientSize);
}

// A label with its name at a point of its window, as large as its text.
inline QLabel *placedLabel(QWidget *parent, const char *name, const QString &text, int x, int y)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->move(x, y);
    label->adjustSize();
    return label;
}

// Gives a new control its name and its place in its window.
template <typename Control> Control *placed(Control *control, const char *name, const QRect &geometry)
{
    control->setObjectName(QLatin1String(name));
    control->setGeometry(geometry);
    return control;
}

// The keys of a dialog for a window that is not one: Enter presses its
// action button and Escape closes it, for the keys its focused control
// leaves unused (an edit field passes both on, an open list keeps them).
class DialogKeys : public QObject
{
public:
    DialogKeys(QWidget *window, QAbstractButton *action) : QObject(window), m_window(window), m_action(action)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window || event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() & ~Qt::KeypadModifier)
            return false;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            m_action->click();
            return true;
        case Qt::Key_Escape:
            m_window->close();
            return true;
        default:
            return false;
        }
    }

private:
    QWidget *m_window;
    QAbstractButton *m_action;
};
