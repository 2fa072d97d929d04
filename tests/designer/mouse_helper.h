// One mouse helper for the designer's tests: press, moves and release sent
// as real mouse events with explicit buttons to the widget under the point
// (the deepest child that takes mouse events, else the widget given).
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace kvtest {

// The widget that took the press gets the moves and the release (as the
// platform's implicit grab does), and the points stay where they were on the
// screen when the press came, also when a drag moves the widget given.
struct MouseGrab {
    QPointer<QWidget> target;
    QPoint origin;   // the given widget's top left corner on the screen at the press
};
inline MouseGrab &mouseGrab()
{
    static MouseGrab g;
    return g;
}

inline void sendMouse(QWidget *top, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
                      Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    MouseGrab &g = mouseGrab();
    if (type == QEvent::MouseButtonPress || !g.target) {
        QWidget *hit = top->childAt(at);
        g.target = hit ? hit : top;
        g.origin = top->mapToGlobal(QPoint(0, 0));
    }
    QWidget *target = g.target;
    const QPoint global = g.origin + at;
    const QPoint local = target->mapFromGlobal(global);
    QMouseEvent e(type, QPointF(local), QPointF(global), button, buttons, mods);
    QApplication::sendEvent(target, &e);
    if (type == QEvent::MouseButtonRelease)
        g.target = nullptr;
}

inline void press(QWidget *w, QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    sendMouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, mods);
}
inline void moveTo(QWidget *w, QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    sendMouse(w, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, mods);
}
inline void release(QWidget *w, QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    sendMouse(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, mods);
}
inline void click(QWidget *w, QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    press(w, at, mods);
    release(w, at, mods);
}
// Press, a move halfway, a move to the end, release.
inline void drag(QWidget *w, QPoint from, QPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    press(w, from, mods);
    moveTo(w, from + (to - from) / 2, mods);
    moveTo(w, to, mods);
    release(w, to, mods);
}

} // namespace kvtest
