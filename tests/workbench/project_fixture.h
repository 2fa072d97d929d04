// A started workbench (login done as developer "dev") with copies of the
// fixture projects in its temporary root, helpers to open a project through
// the "Recent projects" page, to answer the modal boxes the flows show, and
// a stand-in for the program checker.
#pragma once

#include "workbench_fixture.h"
#include "support/modal_answerer.h"

#include "platform/file_util.h"
#include "platform/ini_file.h"
#include "platform/table.h"
#include "repository/tables/dm_form.h"
#include "repository/app/project.h"
#include "workbench/frame_widgets.h"
#include "workbench/login_box.h"
#include "workbench/main_window.h"
#include "workbench/navigator.h"
#include "designer/areaform.h"
#include "tools/program_checker.h"
#include "workbench/project_session.h"
#include "workbench/project_state.h"
#include "workbench/save_commands.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

namespace kvtest {

inline QString fixtureDir(const QString &rel) { return QStringLiteral(KV_FIXTURES "/") + rel; }

// Clicks the button whose text is caption in the box.
inline void clickButton(QWidget *box, const QString &caption)
{
    for (QAbstractButton *b : box->findChildren<QAbstractButton *>())
        if (b->text() == caption) {
            b->click();
            return;
        }
    ADD_FAILURE() << "no button " << caption.toStdString() << " in " << box->objectName().toStdString();
    if (auto *d = qobject_cast<QDialog *>(box))
        d->reject();
}

// A checker that records its calls and reports the errors it is told to.
struct FakeChecker : kv::ProgramChecker {
    QStringList calls;
    bool errors = false;
    bool deleteButtonVisible = false;
    void check_globale() override { calls << QStringLiteral("check_globale"); }
    void ripristina_posizioni() override { calls << QStringLiteral("ripristina_posizioni"); }
    void CheckExpNotUsed() override { calls << QStringLiteral("CheckExpNotUsed"); }
    bool errors_found() const override { return errors; }
    void setDeleteUnusedVisible(bool v) override { deleteButtonVisible = v; calls << (v ? QStringLiteral("show delete") : QStringLiteral("hide delete")); }
    void showModal() override { calls << QStringLiteral("showModal"); }
};

class ProjectFixture : public WorkbenchFixture {
protected:
    QString iniPath;

    // The configuration file, then the login as "dev" through the box.
    kv::Workbench &start(const QByteArray &extraIni = QByteArray())
    {
        writeCompletionLists();
        iniPath = exeDir + QStringLiteral("kvstudio.ini");
        writeFile(iniPath, "[Q7_ENV]\r\ndefault_user=dev\r\n" + extraIni);
        kv::Workbench &w = make();
        w.f_login().prepare();
        w.f_login().e_user->setText(QStringLiteral("dev"));
        w.f_login().start();
        EXPECT_TRUE(w.f_login().started);
        w.createAfterLogin();
        QApplication::setActiveWindow(&w.f_work());
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w.f_work()));
        return w;
    }

    kv::Tf_work &work() const { return wb->f_work(); }
    kv::Tdm_form &dm() const { return wb->dm_form(); }
    kv::ProjectSession &session() const { return wb->session(); }
    kv::Navigator &nav() const { return wb->session().navigator(); }
    kv::ProjectState &state() const { return wb->session().state(); }

    // A copy of a fixture project under root as <name>/, its main script
    // renamed to mainName (the INI follows the project name).
    QString copyProject(const QString &fixture, const QString &name, const QString &mainName = QString())
    {
        const QString home = root.path() + QLatin1Char('/') + name + QLatin1Char('/');
        kv::copyFolder(fixtureDir(fixture), home);
        QFile::remove(home + QStringLiteral("make_fixture.py"));
        QString main = home + QStringLiteral("htdocs/") + name + QStringLiteral(".php");
        const QString src = QDir(home + QStringLiteral("htdocs")).entryList({QStringLiteral("*.php")}).value(0);
        if (!mainName.isEmpty() && src != mainName) {
            main = home + QStringLiteral("htdocs/") + mainName;
            QFile::rename(home + QStringLiteral("htdocs/") + src, main);
        }
        const QString iniSrc = QDir(home).entryList({QStringLiteral("*.ini")}).value(0);
        const QString project = kv::projectNameOf(main);
        if (!iniSrc.isEmpty() && iniSrc != project + QStringLiteral(".ini"))
            QFile::rename(home + iniSrc, home + project + QStringLiteral(".ini"));
        return main;
    }

    // Opens through the "Recent projects" page: the path becomes a row,
    // selected, and "&Open" is clicked.
    void openThroughRecentPage(const QString &mainScript)
    {
        kv::Tf_work &f = work();
        session().openRecentPage();
        QTreeWidgetItem *row = nullptr;
        for (int i = 0; i < f.list_recent()->topLevelItemCount(); ++i)
            if (f.list_recent()->topLevelItem(i)->text(1) == mainScript)
                row = f.list_recent()->topLevelItem(i);
        if (!row)
            row = new QTreeWidgetItem(f.list_recent(), {kv::projectNameOf(mainScript), mainScript});
        f.list_recent()->setCurrentItem(row);
        QTest::mouseClick(f.b_open_recent(), Qt::LeftButton);
    }

    // No project: the "Recent projects" page alone, without header and
    // navigator, the status bar naming only the developer, the record
    // commands off.
    void expectRecentPageWithNoProject() const
    {
        kv::Tf_work &f = work();
        EXPECT_TRUE(f.PageControl1()->isVisible());
        EXPECT_EQ(f.currentPage(), f.ts_openapp());
        EXPECT_FALSE(f.HeaderControl1()->isVisible());
        EXPECT_FALSE(f.navigatorVisible());
        EXPECT_EQ(f.StatusBar1()->panelText(0), QString());
        EXPECT_EQ(f.StatusBar1()->panelText(1), QString());
        EXPECT_EQ(f.StatusBar1()->panelText(2), QStringLiteral("|   Developer: dev"));
        EXPECT_FALSE(f.menuAction(kv::Command::create)->isEnabled());
    }

    // Selects a node and zooms on it with Enter, as the developer does.
    void zoomOn(QTreeWidgetItem *item)
    {
        ASSERT_TRUE(item);
        // A modal box that closed may have left no active window.
        if (QApplication::activeWindow() != &work()) {
            QApplication::setActiveWindow(&work());
            ASSERT_TRUE(QTest::qWaitForWindowActive(&work()));
        }
        work().supertree()->setFocus();
        QApplication::processEvents();
        work().supertree()->setCurrentItem(item);
        QTest::keyClick(work().supertree(), Qt::Key_Return);
    }

    // "&Design" on the Forms page, as the developer opens the designer; the
    // designer open on the program's forms.
    void designFromFormsPage(kv::design::Tf_areaform *&designer)
    {
        work().showPage(work().ts_form());
        auto *designButton = work().ts_form()->findChild<QPushButton *>(QStringLiteral("btn_design_form"));
        ASSERT_TRUE(designButton);
        designButton->click();
        designer = work().findChild<kv::design::Tf_areaform *>(QStringLiteral("f_areaform"));
        ASSERT_TRUE(designer && designer->isOpen());
    }

    QTreeWidgetItem *programNode(const QString &name) const
    {
        return kv::Navigator::childNamed(nav().programsNode(), name);
    }

    // The node reached by a path of texts from the top level.
    QTreeWidgetItem *nodeAt(const QStringList &path) const
    {
        QTreeWidget *t = work().supertree();
        QTreeWidgetItem *cur = nullptr;
        for (int i = 0; i < t->topLevelItemCount(); ++i)
            if (t->topLevelItem(i)->text(0) == path.value(0))
                cur = t->topLevelItem(i);
        for (int i = 1; cur && i < path.size(); ++i)
            cur = kv::Navigator::childNamed(cur, path.at(i));
        return cur;
    }
};

} // namespace kvtest
