// The save units as one table: walking its rows, every unit whose flag is
// set is offered at the window's close in the fixed order (menus, data
// models, servers and databases, tables, application variables, application
// properties, the program) and written by its own writer; Ctrl+S and the
// leave of a page save the unit of that page; a unit that only holds a row
// joins all of them.
#include "project_fixture.h"

using namespace kv;
using namespace kvtest;

namespace {

class SaveUnitsTest : public ProjectFixture {
protected:
    QStringList written;   // the writers that ran, by unit
    bool extraFlag = false;

    static QString unitName(SaveUnit u)
    {
        switch (u) {
        case SaveUnit::Menus: return QStringLiteral("menus");
        case SaveUnit::Models: return QStringLiteral("models");
        case SaveUnit::Servers: return QStringLiteral("servers");
        case SaveUnit::Tables: return QStringLiteral("tables");
        case SaveUnit::AppVars: return QStringLiteral("appvars");
        case SaveUnit::Application: return QStringLiteral("application");
        case SaveUnit::Program: return QStringLiteral("program");
        case SaveUnit::ViewModels: return QStringLiteral("viewmodels");
        }
        return QString();
    }

    // The project open, every writer replaced by a recorder.
    SaveCommands &open()
    {
        const QString main = copyProject("project_nav", "nav");
        start();
        openThroughRecentPage(main);
        EXPECT_EQ(state().project_name, "nav");
        SaveCommands &saves = session().saves();
        for (SaveUnitRow &row : saves.units()) {
            const QString name = unitName(row.unit);
            row.writer = [this, name] { written << name; };
        }
        saves.askProgramSave = [this] {
            prompts.log.push_back({QStringLiteral("box"), QStringLiteral("program")});
            return ProgramSaveChoice::SaveNoCheck;
        };
        prompts.clear();
        return saves;
    }

    void setEveryFlag(SaveCommands &saves)
    {
        for (const SaveUnitRow &row : saves.units())
            *row.modified = true;
    }

    QStringList questions() const
    {
        QStringList l;
        for (const auto &e : prompts.log)
            if (e.kind != QStringLiteral("inform"))
                l << e.text;
        return l;
    }
};

TEST_F(SaveUnitsTest, CloseOffersEveryModifiedUnitInOrderAndWritesItWithItsWriter)
{
    SaveCommands &saves = open();
    // Each unit once, in the order of the close.
    QStringList units;
    for (const SaveUnitRow &row : saves.units())
        units << unitName(row.unit);
    const QStringList order{"menus", "models", "servers", "tables", "appvars", "application", "program"};
    EXPECT_EQ(units, order);

    setEveryFlag(saves);
    state().editable = true;
    saves.closing();
    EXPECT_EQ(questions(), QStringList({"Save Menu changes?", "Save data models changes?", "Save Databases changes?",
                                        "Save Tables changes?", "Save Application variables changes",
                                        "Save Application properties changes", "program"}));
    EXPECT_EQ(written, order);
    for (const SaveUnitRow &row : saves.units())
        EXPECT_FALSE(*row.modified) << unitName(row.unit).toStdString();
    // The application properties tell that their export ended.
    EXPECT_EQ(prompts.log.back().text, "program");
    EXPECT_TRUE(prompts.texts().contains("Export terminated"));

    // Nothing modified: nothing asked, nothing written.
    prompts.clear();
    written.clear();
    saves.closing();
    EXPECT_TRUE(prompts.log.empty());
    EXPECT_TRUE(written.isEmpty());
}

TEST_F(SaveUnitsTest, UnitsTheDeveloperDoesNotHoldAreNotOfferedAndStayModified)
{
    SaveCommands &saves = open();
    setEveryFlag(saves);
    state().editable = false;
    saves.closing();
    EXPECT_EQ(questions(), QStringList{"Save Application properties changes"});
    EXPECT_EQ(written, QStringList{"application"});
    for (const SaveUnitRow &row : saves.units())
        EXPECT_EQ(*row.modified, row.unit != SaveUnit::Application) << unitName(row.unit).toStdString();
}

TEST_F(SaveUnitsTest, SaveKeyAndPageLeaveSaveTheUnitOfThePage)
{
    SaveCommands &saves = open();
    state().editable = true;
    Tf_work &f = work();
    // unit, saved by Ctrl+S on its page, saved when its page is left.
    struct Case { SaveUnit unit; bool saveKey, pageLeft; };
    const Case cases[] = {
        {SaveUnit::Menus, true, true},     {SaveUnit::Models, true, true},
        {SaveUnit::Servers, true, true},   {SaveUnit::Tables, true, true},
        {SaveUnit::AppVars, true, true},   {SaveUnit::Application, false, true},
        {SaveUnit::Program, true, false},
    };
    for (const Case &c : cases) {
        const SaveUnitRow *row = saves.unit(c.unit);
        ASSERT_TRUE(row);
        const QString name = unitName(c.unit);
        f.showPage(row->page);
        *row->modified = true;
        written.clear();
        f.menuAction(Command::salva)->setEnabled(true);
        f.menuAction(Command::salva)->trigger();
        EXPECT_EQ(written, c.saveKey ? QStringList{name} : QStringList()) << name.toStdString();
        EXPECT_EQ(f.currentPage(), row->page);
        *row->modified = true;
        written.clear();
        f.showPage(f.ts_programs());
        EXPECT_EQ(written, c.pageLeft ? QStringList{name} : QStringList()) << name.toStdString();
        *row->modified = false;
    }
}

TEST_F(SaveUnitsTest, ANewUnitJoinsTheSavesByOneRow)
{
    SaveCommands &saves = open();
    state().editable = true;
    Tf_work &f = work();
    saves.units().push_back({SaveUnit::ViewModels, f.ts_cvs(), &extraFlag, "Save view models changes?",
                             SaveQuestion::YesNo, true, true, true, true, nullptr,
                             [this] { written << "viewmodels"; }, [] {}, nullptr,
                             [](const QString &) { return QStringList{"view_repository.inc"}; },
                             [](const QString &) { return QStringList{"view_repository.inc"}; }});
    extraFlag = true;
    dm().menu_modified = true;
    saves.closing();
    EXPECT_EQ(questions(), QStringList({"Save Menu changes?", "Save view models changes?"}));
    EXPECT_EQ(written, QStringList({"menus", "viewmodels"}));
    EXPECT_FALSE(extraFlag);

    // Its page's Ctrl+S.
    extraFlag = true;
    written.clear();
    f.showPage(f.ts_cvs());
    saves.salva();
    EXPECT_EQ(written, QStringList{"viewmodels"});
    // Held as its first file says.
    EXPECT_FALSE(session().context().holdsUnit(SaveUnit::ViewModels));
    copyFile(state().shared_dir + "view_repository.inc", state().private_dir + "view_repository.inc");
    EXPECT_TRUE(session().context().holdsUnit(SaveUnit::ViewModels));
}

} // namespace
