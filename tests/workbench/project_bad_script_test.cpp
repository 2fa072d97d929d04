// An open that fails on one of the application's repository scripts: the
// error names the script, the project ends closed with the cursor back, the
// tables hold nothing of the failed open, and the next open works.
#include "project_fixture.h"

#include "platform/prompter.h"
#include "workbench/frame_widgets.h"

#include <QFile>
#include <QLabel>

using namespace kv;
using namespace kvtest;

namespace {

class ProjectBadScriptTest : public ProjectFixture {};

// Replaces a script of the copy by these lines, each ended by CR LF.
void rewriteScript(const QString &path, const QList<QByteArray> &lines)
{
    ASSERT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
    QByteArray bytes;
    for (const QByteArray &l : lines)
        bytes += l + "\r\n";
    writeFile(path, bytes);
}

TEST_F(ProjectBadScriptTest, ABadRepositoryScriptEndsClosedWithItsErrorAndTheNextOpenWorks)
{
    const QString good = copyProject("project_nav", "nav", "nav.php");
    start();
    Tf_work &f = work();
    // The error box comes after the cursor is back.
    struct CursorPrompter : ScriptedPrompter {
        bool cursorAtError = true;
        void error(const QString &text) override
        {
            cursorAtError = QApplication::overrideCursor() != nullptr;
            ScriptedPrompter::error(text);
        }
    } pp;
    PrompterScope scope(pp);

    struct Case {
        const char *name;       // of the project copy
        const char *script;     // the file spoilt, under the project's home
        QList<QByteArray> lines;
        QStringList named;      // in the error text
        const char *emptyTable; // a table the failing reader fills
    };
    const Case cases[] = {
        {"srvchunk", "prgs/db_repository.inc",
         {"<?php", "q7def::server(\"default\", \"sqlite3\", \"\", \"\", \"\", lots);",
          "q7def::db(\"default\", \"default\", \"\", \"\", false, true);", "?>"},
         {"db_repository.inc", "line 2"}, "t_servers"},
        {"srvtwice", "prgs/db_repository.inc",
         {"<?php", "q7def::server(\"default\", \"sqlite3\", \"\", \"\", \"\", 0);",
          "q7def::server(\"default\", \"mysql\", \"\", \"\", \"\", 0);", "?>"},
         {"db_repository.inc", "server \"default\" is defined twice"}, "t_servers"},
        {"vartwice", "prgs/var_repository.inc",
         {"<?php", "q7def::appvar(\"_area\", \"_q7alpha\");", "q7def::appvar(\"_area\", \"_q7number\");", "?>"},
         {"var_repository.inc", "application variable \"_area\" is defined twice"}, "t_variabili_app"},
        {"menutwice", "prgs/menu_repository.inc",
         {"<?php", "q7def::menu_item(\"\", \"M\", \"main\", \"Main menu\", \"\", true, true, \"\");",
          "q7def::menu_item(\"\", \"M\", \"main\", \"Again\", \"\", true, true, \"\");", "?>"},
         {"menu_repository.inc", "menu item \"main\" is defined twice"}, "t_menu"},
        {"modeltwice", "prgs/mod_repository.inc",
         {"<?php", "q7def::model(\"code_model\", \"A\", \"C10\", \"\");",
          "q7def::model(\"code_model\", \"N\", \"8\", \"\");", "?>"},
         {"mod_repository.inc", "data model \"code_model\" is defined twice"}, "t_modelli"},
        // The application INI naming a servers script outside the project.
        {"outside", "outside.ini",
         {"[app]", "title= \"Outside\"", "dbs= \"../../../outside.inc\""},
         {"Invalid repository script name", "../../../outside.inc"}, "t_servers"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QLatin1String(c.name);
        const QString main = copyProject("project_nav", name, name + QStringLiteral(".php"));
        const QString home = QFileInfo(main).absolutePath() + QStringLiteral("/../");
        rewriteScript(home + QLatin1String(c.script), c.lines);

        pp.clear();
        pp.cursorAtError = true;
        openThroughRecentPage(main);
        ASSERT_EQ(pp.log.size(), 1u) << pp.texts().join('|').toStdString();
        EXPECT_EQ(pp.log[0].kind, "error");
        for (const QString &part : c.named)
            EXPECT_TRUE(pp.log[0].text.contains(part)) << pp.log[0].text.toStdString();
        EXPECT_FALSE(pp.cursorAtError);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(state().project_name, QString());
        EXPECT_FALSE(f.LogPanel()->isVisible());
        expectRecentPageWithNoProject();
        EXPECT_FALSE(f.menuAction(Command::chiusuraprogetto)->isEnabled());
        EXPECT_TRUE(f.menuAction(Command::apri_progetto)->isEnabled());
        EXPECT_TRUE(f.menuAction(Command::recent_projects)->isEnabled());
        EXPECT_EQ(dm().t_applicazione->totalRowCount(), 0);
        EXPECT_EQ(dm().tableRef(QLatin1String(c.emptyTable)).totalRowCount(), 0);
        EXPECT_EQ(dm().elenco_prg->totalRowCount(), 0);

        // The next open works, and its close offers nothing of the failed one.
        pp.clear();
        openThroughRecentPage(good);
        EXPECT_EQ(state().project_name, "nav");
        EXPECT_TRUE(f.navigatorVisible());
        EXPECT_TRUE(dm().t_servers->locate({"nomeserver"}, {"default"}));
        EXPECT_TRUE(dm().t_variabili_app->locate({"alias"}, {"_area"}));
        EXPECT_TRUE(dm().t_menu->locate({"id"}, {"main"}));
        EXPECT_TRUE(dm().t_tabelle->locate({"Nome"}, {"orders"}));
        EXPECT_TRUE(pp.log.empty()) << pp.texts().join('|').toStdString();
        f.run(Command::chiusuraprogetto);
        EXPECT_TRUE(pp.log.empty()) << pp.texts().join('|').toStdString();
        EXPECT_EQ(state().project_name, QString());
    }
}

} // namespace
