// Running a dialog modally in a test: the action runs on the dialog once its
// own event loop is up (QTimer::singleShot + activeModalWidget), and a
// dialog the action left open is cancelled so a test never hangs; and the
// screenshots of the pages, saved into the build tree.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QTest>
#include <QTimer>

#include <functional>

namespace kvtest {

template <class D, class Run>
auto runModal(D &dialog, const std::function<void(D &)> &act, Run run)
{
    bool ran = false;
    QTimer::singleShot(0, &dialog, [&] {
        auto *modal = qobject_cast<D *>(QApplication::activeModalWidget());
        EXPECT_EQ(modal, &dialog) << "the dialog is not the active modal widget";
        ran = true;
        if (modal == &dialog) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
            act(dialog);
        }
        if (dialog.isVisible())
            dialog.reject();
    });
    auto result = run();
    EXPECT_TRUE(ran);
    return result;
}

inline void screenshot(QWidget &w, const QString &name)
{
    const QString dir = QStringLiteral(KV_BUILD_DIR "/screenshots");
    QDir().mkpath(dir);
    const QImage shot = w.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

} // namespace kvtest
