// One mouse helper for the designer's tests: press, moves and release sent
// as real mouse events with explicit buttons to the widget under the point
// (the deepest child that takes mouse events, else the widget given).
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace kvtest {

inline void sendMouse(QWidget *top, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
                      Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget *target = top->childAt(at);
    if (!target)
        target = top;
    const QPoint local = target == top ? at : target->mapFrom(top, at);
    QMouseEvent e(type, QPointF(local), QPointF(target->mapToGlobal(local)), button, buttons, mods);
    QApplication::sendEvent(target, &e);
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
