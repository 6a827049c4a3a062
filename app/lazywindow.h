#pragma once

#include <QPointer>

#include <functional>
#include <utility>

// A window made at its first use, not at start: most sessions never open
// most windows, and each one made costs the start its controls and their
// fonts. It reads like the pointer it stands for; any use of it as one
// makes the window, made() only asks.
template<typename T>
class LazyWindow
{
public:
    LazyWindow() = default;
    LazyWindow(const LazyWindow &) = delete;
    LazyWindow &operator=(const LazyWindow &) = delete;

    // How the window is made; until then, and after destroy(), it is null.
    void makeWith(std::function<T *()> make) { m_make = std::move(make); }

    T *get()
    {
        if (!m_window && m_make)
            m_window = m_make();
        return m_window;
    }
    T *operator->() { return get(); }
    operator T *() { return get(); }

    // The window when it has been made, else null.
    T *made() const { return m_window; }

    // Deletes the window if it was made; none is made again.
    void destroy()
    {
        m_make = nullptr;
        delete m_window.data();
        m_window = nullptr;
    }

private:
    std::function<T *()> m_make;
    QPointer<T> m_window;
};
