// Answers the modal widgets a flow under test shows: a timer polls the
// event loop the modal widget runs and hands the widget to a function.
#pragma once

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace kvtest {

// Runs fn on the next modal widget that comes up (polling the event loop
// the modal box runs); gives up after a few seconds so a test fails instead
// of hanging.
class ModalAnswerer : public QObject {
public:
    explicit ModalAnswerer(std::function<void(QWidget *)> fn) : fn(std::move(fn))
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, this, [this] {
            ++ticks;
            if (QWidget *w = QApplication::activeModalWidget(); w && w->isVisible()) {
                timer.stop();
                ++answered;
                auto f = std::move(this->fn);
                f(w);
                return;
            }
            if (ticks > 500)
                timer.stop();
        });
        timer.start();
    }
    int answered = 0;

private:
    std::function<void(QWidget *)> fn;
    QTimer timer;
    int ticks = 0;
};

} // namespace kvtest
