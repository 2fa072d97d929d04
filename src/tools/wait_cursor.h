// RAII: the wait cursor for a scope, the normal cursor back on every exit
// (also when an error passes). Nested guards stack.
#pragma once

#include <QApplication>
#include <QCursor>

namespace kv {

class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace kv
