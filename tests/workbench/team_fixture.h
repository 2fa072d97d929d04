// The "nav" project opened as developer "dev" for team development: its
// shared folder, the private folder, the save-unit files of an object, and
// screenshots into the build tree.
#pragma once

#include "project_fixture.h"

#include "workbench/checkout_commands.h"

#include <QDir>
#include <QImage>

#include <functional>

namespace kvtest {

class TeamFixture : public ProjectFixture {
protected:
    QString main, home, shared, priv;

    // before runs once the project is copied, before the login; parent:
    // the folder that holds the project's folder (the test's root when empty).
    void openNav(const QByteArray &ini = QByteArray(), const std::function<void()> &before = {},
                 const QString &parent = QString())
    {
        if (parent.isEmpty()) {
            main = copyProject("project_nav", "nav");
            home = root.path() + "/nav/";
        } else {
            home = parent + "/nav/";
            kv::copyFolder(fixtureDir("project_nav"), home);
            QFile::remove(home + "make_fixture.py");
            main = home + "htdocs/nav.php";
        }
        shared = home + "prgs/";
        priv = shared + "dev/";
        if (before)
            before();
        start(ini);
        // The fixture's "cycle" program holds a deliberate fault, so the
        // real check before a check-in would stop at its window; these
        // tests are about the copies, and the check's part is tested with
        // a FakeChecker where a test sets one.
        session().setChecker(nullptr);
        openThroughRecentPage(main);
        ASSERT_EQ(state().project_name, "nav");
        priv = state().private_dir;
    }

    kv::TeamCommands &team() const { return session().team(); }
    const kv::SaveUnitRow &unit(kv::SaveUnit u) const { return *session().saves().unit(u); }
    QStringList filesOf(kv::SaveUnit u, const QString &program = QString()) const
    {
        return unit(u).checkoutFiles(program);
    }

    // Shows a unit's page through its navigator node.
    void show(const QStringList &path) { zoomOn(nodeAt(path)); }

    // A key on the main window, as the developer presses it (a modal box
    // that closed may have left no active window).
    void press(Qt::Key key)
    {
        if (QApplication::activeWindow() != &work()) {
            QApplication::setActiveWindow(&work());
            ASSERT_TRUE(QTest::qWaitForWindowActive(&work()));
        }
        QTest::keyClick(&work(), key);
    }

    // The error messages shown, in order.
    QStringList errors() const
    {
        QStringList out;
        for (const auto &e : prompts.log)
            if (e.kind == "error")
                out << e.text;
        return out;
    }

    QString header() const { return work().HeaderControl1()->sectionText(2); }
    bool enabled(kv::Command c) const { return work().menuAction(c)->isEnabled(); }

    void saveShot(QWidget *w, const QString &name)
    {
        const QString dir = QStringLiteral(KV_BUILD_DIR "/screenshots");
        QDir().mkpath(dir);
        QApplication::processEvents();
        EXPECT_TRUE(w->grab().toImage().save(dir + QLatin1Char('/') + name));
    }
};

} // namespace kvtest
