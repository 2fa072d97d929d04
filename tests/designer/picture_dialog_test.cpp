// The picture chooser as a real modal round trip: opened in the image
// folder, a file chosen there comes back by path and is stored by its name
// in that folder; a cancel gives nothing.
#include "designer/picture_dialog.h"

#include "designer_model/new_control.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kv::design;

TEST(PictureDialog, ModalRoundTrip)
{
    QTemporaryDir home;
    const QString dir = home.path() + "/htdocs/img/";
    QDir().mkpath(dir);
    QFile f(dir + "logo.png");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    QString shownIn;
    QTimer::singleShot(0, [&] {
        auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        shownIn = d->directory().absolutePath();
        QDir().mkpath(KV_BUILD_DIR "/screenshots");
        d->grab().save(KV_BUILD_DIR "/screenshots/designer_picture_dialog.png");
        d->selectFile(dir + "logo.png");
        static_cast<QDialog *>(d)->accept();
    });
    const QString chosen = runPictureDialog(nullptr, dir);
    EXPECT_EQ(shownIn, QDir(dir).absolutePath());
    EXPECT_EQ(pictureNameInFolder(dir, chosen), "logo.png");

    QTimer::singleShot(0, [] {
        if (QWidget *d = QApplication::activeModalWidget())
            qobject_cast<QDialog *>(d)->reject();
    });
    EXPECT_TRUE(runPictureDialog(nullptr, dir).isEmpty());
}
