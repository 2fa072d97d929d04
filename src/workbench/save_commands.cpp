#include "workbench/save_commands.h"

#include "workbench/main_window.h"
#include "workbench/project_state.h"
#include "tools/program_checker.h"

#include "platform/prompter.h"
#include "platform/table.h"
#include "repository/tables/dm_form.h"
#include "repository/app/project.h"
#include "repository/load_save/program_io.h"
#include "repository/text/script_cache.h"

#include <QFileInfo>
#include <QStackedWidget>

#include <exception>

namespace kv {

namespace {

// Runs one save of a group whose failures must not stop the others: the
// error is shown and the next save runs. False when it failed.
template <typename Fn>
bool shielded(Fn &&fn)
{
    try {
        fn();
        return true;
    } catch (const SilentAbort &) {
    } catch (const std::exception &e) {
        prompter().error(QString::fromUtf8(e.what()));
    }
    return false;
}

// Runs an action of the window before a step and its pair after it, also
// when the step fails.
struct ActionPair {
    Tf_work &w;
    Command after;
    ActionPair(Tf_work &work, Command before, Command then) : w(work), after(then) { w.run(before); }
    ~ActionPair() { w.run(after); }
};

// The script, then the cache files and the digest record in the cache folder.
QStringList withCaches(const QString &script, const QStringList &caches, std::initializer_list<const char *> digest = {})
{
    QStringList files{script};
    for (const QString &c : caches)
        files << kCacheFolderName + c;
    for (const char *d : digest)
        files << kCacheFolderName + QString::fromLatin1(d);
    return files;
}

} // namespace

SaveCommands::SaveCommands(Tf_work &work, Tdm_form &data, Project &project, ProjectState &st)
    : w(work), dm(data), prj(project), state(st)
{
    RepositoryScripts &repo = prj.repository();
    const auto script = [&repo](RepoUnit u) {
        return [&repo, u](const QString &) { return QStringList{repo.scriptName(u)}; };
    };
    // The order of the window's close: menus, data models, servers and
    // databases, tables, application variables, application properties,
    // the program.
    rows = {
        {SaveUnit::Menus, w.ts_menu(), &dm.menu_modified, kSaveMenuQuestion, SaveQuestion::YesNo,
         true, true, true, true, nullptr,
         [this] {
             if (scarica_treemenu)
                 scarica_treemenu();
             prj.repository().menu_export();
         },
         [this] {
             dm.attiva_disattiva_menu(true);
             prj.repository().menu_import();
             if (fillMenuTree)
                 fillMenuTree();
         },
         [this](bool on) { dm.attiva_disattiva_menu(on); },
         script(RepoUnit::Menus), script(RepoUnit::Menus)},
        {SaveUnit::Models, w.ts_models(), &dm.models_modified, kSaveModelsQuestion, SaveQuestion::YesNo,
         true, true, true, true, nullptr,
         [this] { prj.repository().models_export(); },
         [this] {
             dm.attiva_disattiva_models(true);
             prj.repository().models_import();
         },
         [this](bool on) { dm.attiva_disattiva_models(on); },
         [&repo](const QString &) {
             return withCaches(repo.scriptName(RepoUnit::Models), repositoryCacheFileNames(QStringLiteral("models")),
                               {"models.md5"});
         },
         [&repo](const QString &) {
             return withCaches(repo.scriptName(RepoUnit::Models), repositoryCacheFileNames(QStringLiteral("models")));
         }},
        {SaveUnit::Servers, w.ts_database(), &dm.servers_modified, kSaveDatabasesQuestion, SaveQuestion::YesNo,
         true, true, true, true, nullptr,
         [this] { prj.repository().db_export(); },
         [this] {
             dm.attiva_disattiva_dbrep(true);
             prj.repository().db_import();
         },
         [this](bool on) { dm.attiva_disattiva_dbrep(on); },
         script(RepoUnit::Servers), script(RepoUnit::Servers)},
        {SaveUnit::Tables, w.ts_tabelle(), &dm.tables_modified, kSaveTablesQuestion, SaveQuestion::YesNo,
         true, true, true, true, nullptr,
         [this] {
             for (Table *t : {dm.t_tabelle, dm.t_campi, dm.t_indicitesta, dm.t_indici, dm.t_indicitestanu,
                              dm.t_indicinu})
                 if (t->isEditing())
                     t->post();
             prj.repository().tables_export();
         },
         [this] {
             ActionPair around(w, Command::disabilitatablerep, Command::abilitatablerep);
             prj.repository().tables_import();
         },
         [this](bool on) { dm.attiva_disattiva_tables(on); },
         [&repo](const QString &) {
             return withCaches(repo.scriptName(RepoUnit::Tables), repositoryCacheFileNames(QStringLiteral("tables")),
                               {"tables.md5"});
         },
         [&repo](const QString &) {
             return withCaches(repo.scriptName(RepoUnit::Tables), repositoryCacheFileNames(QStringLiteral("tables")));
         }},
        {SaveUnit::AppVars, w.ts_appvars(), &dm.appvars_modified, kSaveAppVarsQuestion, SaveQuestion::YesNo,
         true, true, true, true, nullptr,
         [this] { prj.repository().appvars_export(); },
         [this] {
             dm.attiva_disattiva_appvars(true);
             prj.repository().vars_import();
         },
         [this](bool on) { dm.attiva_disattiva_appvars(on); },
         script(RepoUnit::AppVars), script(RepoUnit::AppVars)},
        // Not checked out: its save does not ask whether the developer
        // holds anything, and Ctrl+S on its page does nothing.
        {SaveUnit::Application, w.ts_applicazione(), &dm.application_modified, kSaveApplicationQuestion,
         SaveQuestion::OkCancel, false, false, false, true, kExportTerminated,
         [this] {
             if (dm.t_applicazione->isEditing())
                 dm.t_applicazione->post();
             prj.application().app_export();
         },
         [this] { prj.application().appini_import(w.OpenDialog1().fileName); },
         nullptr,
         [](const QString &) { return QStringList(); },
         [](const QString &) { return QStringList(); }},
        // Left through the navigator (Navigator offers its save), not by a
        // page change.
        {SaveUnit::Program, w.ts_programmi(), &dm.program_modified, nullptr, SaveQuestion::ProgramBox,
         false, true, true, false, nullptr,
         [this] { prj.programs().prg_exportExecute(dm.t_programmi->text(QStringLiteral("nome"))); },
         [this] { prj.programs().prg_importExecute(prj.programs().loadedProgram()); },
         [this](bool on) { dm.attiva_disattiva_prg(on); },
         // The view models' definition script is the views file; the
         // placeholder declaration goes with it, so that the private side
         // stays the one that is loaded.
         [this](const QString &program) {
             const QString p = program.isEmpty() ? prj.programs().loadedProgram() : program;
             if (p.isEmpty())
                 return QStringList();
             if (p == viewModelsProgramName())
                 return QStringList{p + QStringLiteral(".prg"), prj.programs().viewsFileName(), p + QStringLiteral(".prf")};
             return QStringList{p + QStringLiteral(".prg"), p + QStringLiteral(".prf")};
         },
         [this](const QString &program) {
             const QString p = program.isEmpty() ? prj.programs().loadedProgram() : program;
             if (p.isEmpty())
                 return QStringList();
             return QStringList{p + QStringLiteral(".prg"), p + QStringLiteral(".prf")};
         }},
    };

    shownPage = w.currentPage();
    connect(w.PageControl1(), &QStackedWidget::currentChanged, this, &SaveCommands::onPageChanged);
}

const SaveUnitRow *SaveCommands::unit(SaveUnit u) const
{
    for (const SaveUnitRow &r : rows)
        if (r.unit == u)
            return &r;
    return nullptr;
}

const SaveUnitRow *SaveCommands::unitOfPage(const QWidget *page) const
{
    for (const SaveUnitRow &r : rows)
        if (page && r.page == page)
            return &r;
    return nullptr;
}

void SaveCommands::onPageChanged()
{
    QWidget *previous = shownPage;
    shownPage = w.currentPage();
    if (quiet || !previous || previous == shownPage)
        return;
    (void)shielded([&] { pageLeft(previous); });
}

void SaveCommands::write(const SaveUnitRow &row)
{
    row.writer();
    // Cleared only once the writer has returned: after a failed write the
    // unit stays modified.
    *row.modified = false;
    if (row.done)
        prompter().inform(QString::fromLatin1(row.done));
}

void SaveCommands::postPending()
{
    // A row still being edited in a grid is part of the edit to save: it
    // sets its unit's flag only when posted.
    for (Table *t : dm.tables())
        if (t->isEditing())
            t->post();
}

bool SaveCommands::writable(const SaveUnitRow &row) const
{
    if (row.heldOnly)
        return state.editable;
    // The loaded program is not the object shown on every page, so its own
    // script is looked at: a save of a program held by nobody or by another
    // developer would put a copy never checked out into the private folder,
    // which then hides the shared script and goes back at the next check-in.
    const QStringList files = row.checkoutFiles ? row.checkoutFiles(QString()) : QStringList();
    return files.isEmpty() || state.holds(files.first());
}

void SaveCommands::save(const SaveUnitRow &row)
{
    postPending();
    if (!*row.modified || !writable(row))
        return;
    switch (row.ask) {
    case SaveQuestion::YesNo:
        if (prompter().askYesNo(QString::fromLatin1(row.question)) == Answer::Yes)
            row.writer();
        *row.modified = false;
        break;
    case SaveQuestion::OkCancel:
        if (prompter().askOkCancel(QString::fromLatin1(row.question)) == Answer::Ok)
            write(row);
        break;
    case SaveQuestion::ProgramBox: {
        const ProgramSaveChoice choice = askProgramSave ? askProgramSave() : kv::askProgramSave(&w);
        if (choice != ProgramSaveChoice::DontSave) {
            if (choice == ProgramSaveChoice::CheckAndSave && check) {
                check->check_globale();
                if (check->errors_found())
                    check->showModal();
            }
            // Written whatever the check found.
            row.writer();
        }
        *row.modified = false;
        break;
    }
    }
}

void SaveCommands::save(SaveUnit u)
{
    if (const SaveUnitRow *row = unit(u))
        save(*row);
}

void SaveCommands::publish()
{
    if (const SaveUnitRow *row = unit(SaveUnit::Application))
        write(*row);
}

void SaveCommands::salva()
{
    QWidget *page = w.currentPage();
    if (!page)
        return;
    struct Back {
        SaveCommands &c;
        QWidget *page;
        ~Back()
        {
            c.w.showPage(page);
            c.shownPage = page;
            c.quiet = false;
        }
    };
    quiet = true;
    Back back{*this, page};
    w.showPage(w.ts_running());
    w.ts_running()->repaint();
    if (const SaveUnitRow *row = unitOfPage(page); row && row->onSaveKey)
        save(*row);
}

void SaveCommands::pageLeft(QWidget *page)
{
    if (const SaveUnitRow *row = unitOfPage(page); row && row->onPageLeft)
        save(*row);
}

bool SaveCommands::closing()
{
    // In the table's order; a failed save does not stop the ones after it.
    bool ok = shielded([&] { postPending(); });
    for (const SaveUnitRow &row : rows)
        if (*row.modified && (!row.heldAtClose || state.editable))
            ok = shielded([&] { save(row); }) && ok;
    return ok;
}

} // namespace kv
