// No edit is lost and nothing is written against the developer's answer: on
// a copy of the demo project, held whole by "supervisor", each save unit is
// edited and then left in each way (Ctrl+S, another program chosen, Close
// project, the window's close, File > Exit) with each answer. Yes writes
// scripts that pass php -l and read back with the edit; No (Cancel, Don't
// save) writes nothing; a disk that is full keeps the old files whole, the
// edit in the tables, shows the error and stops the step. An edit still
// pending in its grid (not posted) is saved with the rest.
#include "project_fixture.h"
#include "support/php_lint.h"

#include "support/full_disk.h"

#include <QDirIterator>

using namespace kv;
using namespace kvtest;

namespace {

QString demoDir() { return QDir::cleanPath(QStringLiteral(KV_FIXTURES "/../../demo")); }

struct UnitEdit {
    SaveUnit unit;
    const char *name;
    QStringList node;       // the navigator path of its page
    const char *file;       // relative to the project's folder
    Table *Tdm_form::*table;
    const char *keyColumn;  // nullptr: the table's one row
    const char *key;
    const char *column;
    QVariant value;
    const char *written;    // the line the edit writes
};

const UnitEdit kEdits[] = {
    {SaveUnit::Menus, "menus", {"Application", "Menus"}, "prgs/supervisor/menu_repository.inc", &Tdm_form::t_menu, "id",
     "m_orders", "label", "Orders edited", "\"m_orders\", \"Orders edited\""},
    {SaveUnit::Models, "models", {"Application", "Data models"}, "prgs/supervisor/mod_repository.inc",
     &Tdm_form::t_modelli, "idmodello", "name_model", "maschera", "C41", "q7def::model(\"name_model\", \"A\", \"C41\", \"\");"},
    {SaveUnit::Servers, "servers", {"Connectivity", "Servers/Databases"}, "prgs/supervisor/db_repository.inc",
     &Tdm_form::t_servers, "nomeserver", "local", "nomefisico", "data/edited.db", "\"data/edited.db\""},
    {SaveUnit::Tables, "tables", {"Connectivity", "Tables"}, "prgs/supervisor/file_repository.inc", &Tdm_form::t_tabelle,
     "Nome", "customers", "Nome_fisico", "customers_v2", "q7def::tab(\"customers\", \"shop\", \"customers_v2\", \"id\");"},
    {SaveUnit::AppVars, "appvars", {"Application", "Variables"}, "prgs/supervisor/var_repository.inc",
     &Tdm_form::t_variabili_app, "alias", "shop_name", "tipo", "money", "q7def::appvar(\"shop_name\", \"money\");"},
    {SaveUnit::Application, "application", {"Application", "Properties"}, "demo.ini", &Tdm_form::t_applicazione, nullptr,
     nullptr, "titolo", "Edited shop", "title= \"Edited shop\""},
    {SaveUnit::Program, "program", {"Programs", "orders"}, "prgs/supervisor/orders.prf", &Tdm_form::t_task, "nome",
     "orders", "righevis", 33, "$task_orders->righe_vis = 33;"},
};

enum class Step { SaveKey, OtherProgram, CloseProject, WindowClose, Exit };
enum class Reply { Yes, No, FullDisk };

const char *stepName(Step s)
{
    switch (s) {
    case Step::SaveKey: return "SaveKey";
    case Step::OtherProgram: return "OtherProgram";
    case Step::CloseProject: return "CloseProject";
    case Step::WindowClose: return "WindowClose";
    case Step::Exit: return "Exit";
    }
    return "";
}

const char *replyName(Reply r)
{
    switch (r) {
    case Reply::Yes: return "Yes";
    case Reply::No: return "No";
    case Reply::FullDisk: return "FullDisk";
    }
    return "";
}

// The files under root but the caches, which a program load writes.
std::map<std::string, std::string> scripts(const QString &root)
{
    auto all = snapshot(root);
    std::erase_if(all, [](const auto &entry) { return entry.first.find("__source__/") != std::string::npos; });
    return all;
}

using Case = std::tuple<int, Step, Reply, bool>;   // edit, step, reply, left pending in its grid

class EditSafetyTest : public ProjectFixture, public ::testing::WithParamInterface<Case> {
protected:
    QString home, main;
    int exits = 0;
    std::unique_ptr<FullDisk> disk;

    void SetUp() override
    {
        ProjectFixture::SetUp();
        QApplication::setQuitOnLastWindowClosed(false);
    }
    void TearDown() override
    {
        ProjectFixture::TearDown();
        QApplication::setQuitOnLastWindowClosed(true);
        disk.reset();
    }

    // The demo copied into base, every shared script checked out by
    // "supervisor", opened by him.
    void openDemo(const QString &base)
    {
        home = base + "demo/";
        copyFolder(demoDir(), home);
        QFile::remove(home + "make_demo.py");
        const QDir shared(home + "prgs");
        for (const QString &f : shared.entryList(QDir::Files))
            if (!QFileInfo::exists(home + "prgs/supervisor/" + f))
                copyFile(home + "prgs/" + f, home + "prgs/supervisor/" + f);
        main = home + "htdocs/demo.php";
        start();
        work().e_user()->setText("supervisor");
        openThroughRecentPage(main);
        ASSERT_EQ(state().project_name, "demo");
        session().exitProgram = [this] { ++exits; };
    }

    QTreeWidgetItem *nodeOf(const UnitEdit &e) const
    {
        return e.unit == SaveUnit::Program ? programNode(e.node.at(1)) : nodeAt(e.node);
    }

    void edit(const UnitEdit &e, bool pending)
    {
        Table &t = *(dm().*e.table);
        if (e.keyColumn) {
            ASSERT_TRUE(t.locate({e.keyColumn}, {e.key})) << e.key;
        }
        t.edit();
        t.setValue(e.column, e.value);
        if (!pending)
            t.post();
    }

    QVariant valueIn(const UnitEdit &e) const
    {
        Table &t = *(dm().*e.table);
        if (t.isEditing())
            return t.value(e.column);
        if (e.keyColumn && !t.locate({e.keyColumn}, {e.key}))
            return QVariant();
        return t.value(e.column);
    }

    void runStep(Step s, const UnitEdit &e)
    {
        Tf_work &f = work();
        switch (s) {
        case Step::SaveKey: f.menuAction(Command::salva)->trigger(); break;
        case Step::OtherProgram:
            zoomOn(programNode(e.unit == SaveUnit::Program ? "customers" : "orders"));
            break;
        case Step::CloseProject: f.menuAction(Command::chiusuraprogetto)->trigger(); break;
        case Step::WindowClose: f.close(); break;
        case Step::Exit: f.menuAction(Command::esci)->trigger(); break;
        }
    }
};

TEST_P(EditSafetyTest, EveryWayOutWritesOnlyWhatTheAnswerSaysAndLosesNothing)
{
    const auto [index, step, reply, pending] = GetParam();
    const UnitEdit &e = kEdits[index];
    if (reply == Reply::FullDisk) {
        disk = std::make_unique<FullDisk>(4 * 1024 * 1024);
        KV_REQUIRE_FULL_DISK(*disk);
        openDemo(disk->path());
    } else {
        openDemo(root.path() + "/");
    }
    if (HasFatalFailure())
        return;
    Tf_work &f = work();
    zoomOn(nodeOf(e));
    // The application properties are nobody's to check out.
    ASSERT_EQ(state().editable, e.unit != SaveUnit::Application);
    edit(e, pending);
    if (reply == Reply::FullDisk) {
        ASSERT_TRUE(disk->leaveFree(0));
    }
    const auto before = scripts(home);
    const QString file = home + e.file;
    prompts.clear();
    prompts.defaultAnswer = reply == Reply::No ? Answer::No : Answer::Yes;
    ModalAnswerer box([&](QWidget *w) { clickButton(w, reply == Reply::No ? "Do&n't save" : "&Save (no check)"); });

    runStep(step, e);
    QApplication::processEvents();
    const bool asked = !prompts.log.empty() || box.answered > 0;
    ASSERT_TRUE(asked) << "no save offered";

    if (reply == Reply::FullDisk) {
        // The error names the failure; nothing changed on disk; the edit
        // stays and the step did not happen.
        bool error = false;
        for (const auto &entry : prompts.log)
            error = error || entry.kind == "error";
        EXPECT_TRUE(error) << prompts.texts().join('|').toStdString();
        EXPECT_FALSE(prompts.texts().contains(kExportTerminated)) << "a failure told as success";
        EXPECT_EQ(scripts(home), before);
        EXPECT_EQ(valueIn(e), e.value);
        EXPECT_TRUE(*session().saves().unit(e.unit)->modified);
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(exits, 0);
        EXPECT_EQ(state().project_name, "demo");
        if (e.unit == SaveUnit::Program) {
            EXPECT_EQ(session().project().programs().loadedProgram(), "orders");
        }
        disk->leaveFree(1024 * 1024);
        // With room again the save goes through.
        prompts.clear();
        ModalAnswerer again([](QWidget *w) { clickButton(w, "&Save (no check)"); });
        session().saves().save(e.unit);
        EXPECT_TRUE(readFile(file).contains(e.written)) << readFile(file).toStdString();
        return;
    }

    const bool closed = step == Step::CloseProject || step == Step::WindowClose || step == Step::Exit;
    EXPECT_EQ(f.isVisible(), step != Step::WindowClose && step != Step::Exit);
    EXPECT_EQ(exits, step == Step::Exit ? 1 : 0);
    if (reply == Reply::Yes) {
        EXPECT_TRUE(readFile(file).contains(e.written)) << readFile(file).toStdString();
        EXPECT_EQ(phpLintFile(file), QString());
        EXPECT_EQ(phpLintFile(main), QString());
        EXPECT_FALSE(*session().saves().unit(e.unit)->modified);
    } else {
        EXPECT_EQ(scripts(home), before);
        if (!closed && e.unit == SaveUnit::Application) {   // Cancel keeps it
            EXPECT_TRUE(dm().application_modified);
        }
    }
    // Opened again, the scripts say what was written.
    if (!f.isVisible()) {
        f.show();
        QApplication::setActiveWindow(&f);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    }
    prompts.clear();
    prompts.defaultAnswer = Answer::No;
    f.run(Command::chiusuraprogetto);
    openThroughRecentPage(main);
    ASSERT_EQ(state().project_name, "demo");
    if (e.unit == SaveUnit::Program) {
        zoomOn(programNode("orders"));
    }
    EXPECT_EQ(valueIn(e) == e.value, reply == Reply::Yes) << valueIn(e).toString().toStdString();
}

std::vector<Case> cases()
{
    std::vector<Case> out;
    for (int i = 0; i < int(std::size(kEdits)); ++i)
        for (Step s : {Step::SaveKey, Step::OtherProgram, Step::CloseProject, Step::WindowClose, Step::Exit}) {
            // The application properties have no Ctrl+S of their own.
            if (s == Step::SaveKey && kEdits[i].unit == SaveUnit::Application)
                continue;
            for (Reply r : {Reply::Yes, Reply::No, Reply::FullDisk})
                out.emplace_back(i, s, r, false);
            out.emplace_back(i, s, Reply::Yes, true);
        }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Units, EditSafetyTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case> &i) {
                             return std::string(kEdits[std::get<0>(i.param)].name) + "_"
                                 + stepName(std::get<1>(i.param)) + "_" + replyName(std::get<2>(i.param))
                                 + (std::get<3>(i.param) ? "_Pending" : "");
                         });

} // namespace
