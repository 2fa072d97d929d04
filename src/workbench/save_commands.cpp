#include "workbench/save_commands.h"

#include "workbench/main_window.h"
#include "tools/program_checker.h"
#include "workbench/project_session.h"

#include "platform/prompter.h"
#include "platform/table.h"
#include "repository/tables/dm_form.h"
#include "repository/app/project.h"

#include <QStackedWidget>

#include <exception>

namespace kv {

namespace {

// Runs one save of a group whose failures must not stop the others: the
// error is shown and the next save runs.
template <typename Fn>
void shielded(Fn &&fn)
{
    try {
        fn();
    } catch (const SilentAbort &) {
    } catch (const std::exception &e) {
        prompter().error(QString::fromUtf8(e.what()));
    }
}

} // namespace

SaveCommands::SaveCommands(ProjectSession &session) : s(session)
{
    Tf_work &w = s.work();
    shownPage = w.currentPage();
    connect(w.PageControl1, &QStackedWidget::currentChanged, this, &SaveCommands::onPageChanged);
}

void SaveCommands::onPageChanged()
{
    QWidget *previous = shownPage;
    shownPage = s.work().currentPage();
    if (quiet || !previous || previous == shownPage)
        return;
    shielded([&] { pageLeft(previous); });
}

void SaveCommands::salva_prg()
{
    Tdm_form &dm = s.dm();
    if (!dm.program_modified)
        return;
    const ProgramSaveChoice choice = askProgramSave ? askProgramSave() : kv::askProgramSave(&s.work());
    if (choice != ProgramSaveChoice::DontSave) {
        if (choice == ProgramSaveChoice::CheckAndSave) {
            if (ProgramChecker *checker = s.checker()) {
                checker->check_globale();
                if (checker->errors_found())
                    checker->showModal();
            }
        }
        // Written whatever the check found.
        s.project().programs().prg_exportExecute(dm.t_programmi->text(QStringLiteral("nome")));
    }
    dm.program_modified = false;
}

namespace {

// The pattern of the unit saves: only a unit the developer holds, only when
// it changed; the flag is cleared once the writer has returned.
template <typename Writer>
void unitSave(Tf_work &w, bool &flag, const char *question, Writer &&writer)
{
    if (!w.editable || !flag)
        return;
    if (prompter().askYesNo(QString::fromLatin1(question)) == Answer::Yes)
        writer();
    flag = false;
}

} // namespace

void SaveCommands::salva_db()
{
    unitSave(s.work(), s.dm().servers_modified, kSaveDatabasesQuestion,
             [this] { s.project().repository().db_export(); });
}

void SaveCommands::salva_type()
{
    unitSave(s.work(), s.dm().models_modified, kSaveModelsQuestion,
             [this] { s.project().repository().models_export(); });
}

void SaveCommands::salva_menu()
{
    unitSave(s.work(), s.dm().menu_modified, kSaveMenuQuestion, [this] {
        if (scarica_treemenu)
            scarica_treemenu();
        s.project().repository().menu_export();
    });
}

void SaveCommands::salva_table()
{
    unitSave(s.work(), s.dm().tables_modified, kSaveTablesQuestion, [this] {
        Tdm_form &dm = s.dm();
        for (Table *t : {dm.t_tabelle, dm.t_campi, dm.t_indicitesta, dm.t_indici, dm.t_indicitestanu, dm.t_indicinu})
            if (t->isEditing())
                t->post();
        s.project().repository().tables_export();
    });
}

void SaveCommands::salva_appvars()
{
    unitSave(s.work(), s.dm().appvars_modified, kSaveAppVarsQuestion,
             [this] { s.project().repository().appvars_export(); });
}

void SaveCommands::publish()
{
    Tdm_form &dm = s.dm();
    if (dm.t_applicazione->isEditing())
        dm.t_applicazione->post();
    s.project().application().app_export();
    dm.application_modified = false;
    prompter().inform(QString::fromLatin1(kExportTerminated));
}

void SaveCommands::saveApplicationProperties()
{
    if (!s.dm().application_modified)
        return;
    if (prompter().askOkCancel(QString::fromLatin1(kSaveApplicationQuestion)) == Answer::Ok)
        publish();
}

void SaveCommands::saveOfPage(QWidget *page)
{
    Tf_work &w = s.work();
    if (page == w.ts_appvars)
        salva_appvars();
    else if (page == w.ts_menu)
        salva_menu();
    else if (page == w.ts_models)
        salva_type();
    else if (page == w.ts_database)
        salva_db();
    else if (page == w.ts_tabelle)
        salva_table();
    else if (page == w.ts_programmi)
        salva_prg();
}

void SaveCommands::salva()
{
    Tf_work &w = s.work();
    QWidget *page = w.currentPage();
    if (!page)
        return;
    struct Back {
        SaveCommands &c;
        Tf_work &w;
        QWidget *page;
        ~Back()
        {
            w.showPage(page);
            c.shownPage = page;
            c.quiet = false;
        }
    };
    quiet = true;
    Back back{*this, w, page};
    w.showPage(w.ts_running);
    w.ts_running->repaint();
    saveOfPage(page);
}

void SaveCommands::pageLeft(QWidget *page)
{
    Tf_work &w = s.work();
    if (page == w.ts_applicazione)
        saveApplicationProperties();
    else if (page != w.ts_programmi)
        saveOfPage(page);
}

void SaveCommands::closing()
{
    Tdm_form &dm = s.dm();
    Tf_work &w = s.work();
    // Each save asks only for a unit the developer holds; none of them can
    // stop the close.
    shielded([&] { salva_menu(); });
    shielded([&] { salva_type(); });
    shielded([&] { salva_db(); });
    shielded([&] { salva_table(); });
    shielded([&] { salva_appvars(); });
    shielded([&] { saveApplicationProperties(); });
    if (dm.program_modified && w.editable)
        shielded([&] { salva_prg(); });
}

} // namespace kv
