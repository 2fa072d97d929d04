#include "workbench/workbench.h"

#include "workbench/completion_lists.h"
#include "workbench/datadef_pages.h"
#include "workbench/config_file.h"
#include "workbench/login_box.h"
#include "workbench/main_window.h"
#include "workbench/message_box_prompter.h"
#include "workbench/operation_dialogs.h"
#include "workbench/project_session.h"
#include "workbench/project_state.h"
#include "workbench/session_context.h"
#include "workbench/settings_dialog.h"
#include "workbench/expressions_page.h"
#include "workbench/form_properties.h"
#include "workbench/program_pages.h"
#include "workbench/view_pages.h"
#include "workbench/view_properties.h"
#include "workbench/controls_properties.h"
#include "workbench/navigator.h"
#include "workbench/selection_dialogs.h"
#include "workbench/table_selection.h"
#include "workbench/data_def_module.h"
#include "workbench/workbench_chooser.h"
#include "workbench/list_dialogs.h"
#include "workbench/operation_dialogs.h"
#include "designer/areaform.h"
#include "designer/form_designer.h"
#include "designer/picture_dialog.h"
#include "designer/property_dialogs.h"
#include "designer/workbench_services.h"
#include "workbench/object_commands.h"
#include "tools/conversion_dialog.h"
#include "tools/crossref_window.h"
#include "workbench/getdef_dialog.h"
#include "repository/app/project.h"

#include "tools/checker_window.h"
#include "tools/css_dialog.h"
#include "tools/expression_dialog.h"
#include "tools/sql_formula_dialog.h"
#include "tools/view_model_list_dialog.h"

#include "repository/tables/dm_form.h"
#include "repository/tables/repository_setup.h"

#include "platform/prompter.h"

#include <QApplication>
#include "dataaware/data_grid.h"

#include <QTreeWidgetItem>
#include <QPointer>

#include <stdexcept>

namespace kv {

namespace {
Workbench *g_current = nullptr;
}

// The conversion utility for an application of an older format, made when
// the open needs it (the tool's version is known once the window is shown).
class WorkbenchConversion : public ConversionRunner {
public:
    WorkbenchConversion(Tf_work &w, const ProjectState &s) : work(w), state(s) {}
    bool convert(const QString &mainScript, const QString &oldVersion) override
    {
        Tf_conversioni dialog(state.exe_dir, work.tool_version(), &work);
        dialog.setWindowFlag(Qt::Window);
        return dialog.convert(mainScript, oldVersion);
    }

private:
    Tf_work &work;
    const ProjectState &state;
};

// The development web server and its limits from the configuration file.
static GetdefSettings getdefSettings(const ProjectState &st)
{
    GetdefSettings s;
    if (!st.ini_file)
        return s;
    const QString env = QString::fromLatin1(cfg::kEnv);
    s.server = st.ini_file->readString(env, QStringLiteral("devinfo_server"), s.server);
    s.limits.timeoutMs = st.ini_file->readInteger(env, QStringLiteral("devinfo_timeout"), 30) * 1000;
    s.limits.maxBytes = st.ini_file->readInteger(env, QStringLiteral("devinfo_max_bytes"), int(s.limits.maxBytes));
    return s;
}

struct Workbench::Impl {
    std::unique_ptr<MessageBoxPrompter> messageBoxes;
    CompletionLists lists;
    // Created first and freed last: every form works on it.
    std::unique_ptr<Tdm_form> dm;
    // Forms are children of the main window, which deletes them.
    std::unique_ptr<Tf_work> work;
    // The project life cycle, navigator and saves of the main window.
    std::unique_ptr<ProjectSession> session;
    QPointer<Tf_config> config;
    QPointer<Tf_login> loginBox;
    QPointer<TAboutBox> about;
    QPointer<Tf_checkprg> checkprg;
    // The selection helpers; their dialogs are children of the main window.
    std::unique_ptr<WorkbenchChooser> chooser;
    std::unique_ptr<WorkbenchConversion> conversion;
    // The one cross-reference window, a child of the main window.
    QPointer<Tf_crossref> crossref;
    // The "Actions" page with its statement editor and operation dialogs.
    std::unique_ptr<OperationsModule> operations;
    // The "Servers and databases" and "Tables" pages, children of the main window.
    QPointer<DataDefPages> tablePages;
    // What the form designer asks of the main window: View select, the
    // picture dialog and the actions a new control needs.
    std::unique_ptr<design::WorkbenchServices> designerServices;
    std::unique_ptr<design::PropertyDialogs> propertyDialogs;
    // Table, field and index selection; the data models and variables pages.
    std::unique_ptr<TableSelections> tableSelections;
    std::unique_ptr<DataDefinitionModule> dataDefs;
};

Workbench::Workbench(const Setup &setup) : cfg(setup), d(std::make_unique<Impl>())
{
    if (cfg.installPrompter) {
        d->messageBoxes = std::make_unique<MessageBoxPrompter>();
        setPrompter(d->messageBoxes.get());
    }
    g_current = this;
}

Workbench::~Workbench()
{
    d->propertyDialogs.reset();
    d->designerServices.reset();
    d->dataDefs.reset();
    d->operations.reset();
    d->session.reset();
    d->chooser.reset();
    d->work.reset();
    if (d->messageBoxes)
        setPrompter(nullptr);
    if (g_current == this)
        g_current = nullptr;
}

Workbench *Workbench::current() { return g_current; }

void Workbench::createBeforeLogin()
{
    if (d->work)
        return;
    // With its calculated columns and rename cascades installed.
    d->dm = makeRepository();
    // The main window comes first: the login box stores the configuration
    // file and the folders in it.
    d->work = std::make_unique<Tf_work>();
    Tf_work &w = *d->work;
    w.setRepository(d->dm.get());
    // The session holds the project state the dialogs below are given.
    d->session = std::make_unique<ProjectSession>(w, *d->dm);
    ProjectState &state = d->session->state();
    state.exe_dir = folderOf(cfg.exePath);
    state.demo_project = cfg.demoProject;
    d->session->setCompletionLists(&d->lists);
    d->conversion = std::make_unique<WorkbenchConversion>(w, state);
    d->session->setConversion(d->conversion.get());
    d->session->context().setCompletionLists(&d->lists);

    d->config = new Tf_config(state, &w);
    d->config->setWindowFlag(Qt::Window);
    d->config->setWindowModality(Qt::ApplicationModal);

    w.setCommand(Command::preferences, [this] { d->config->exec(); });
    d->session->reloadSettings = [this] { d->config->carica_ini(); };

    d->chooser = std::make_unique<WorkbenchChooser>(*d->dm, &w);
    d->chooser->setProjectContext(&d->session->context());
    // "Select model", one instance: the dialog behind call_scelta_modello.
    auto *models = new Tf_sceltamodel(*d->dm, d->chooser.get(), &w);
    d->chooser->dialogs().model = [models](const QString &model) { return models->runFor(model); };
    d->chooser->dialogs().modelOrExpression = [models](const QString &value) { return models->runWithExpression(value); };
    // Expression selection, a child of the main window like the other forms.
    QPointer<Tf_sceltaexpr> expressions = new Tf_sceltaexpr(*d->dm, d->session->context(), *d->chooser, &w);
    d->chooser->dialogs().expression = [expressions] { return expressions && expressions->choose(); };
    new ExpressionsPage(w, *d->dm, *expressions);
    // The view editors, with the table, field, view-table and index selections.
    ViewZoomDialogs viewDialogs;
    d->tableSelections = std::make_unique<TableSelections>(*d->dm, d->chooser.get(), &w);
    d->tableSelections->plugInto(viewDialogs);
    WorkbenchChooser *chooser = d->chooser.get();
    viewDialogs.sqlFormula = [chooser] { return chooser->sqlFormula().editField(); };
    viewDialogs.viewModel = [chooser](const QString &mode, const QString &view) {
        Tf_scelta_campiview &list = chooser->viewModelList();
        list.list_mode = mode;
        list.view_model_name = view;
        return list.exec() == QDialog::Accepted ? list.selectedEntry() : QString();
    };
    ViewPages *viewPages = new ViewPages(w, *d->dm, *d->chooser, d->session->context(), std::move(viewDialogs));
    // The view's own columns; the navigator tells which view it shows and
    // hears of the prepared boxes.
    auto *viewProps = new ViewProperties(w, *d->dm, *d->chooser);
    Navigator &nav = d->session->navigator();
    nav.onViewShown = [viewProps = QPointer<ViewProperties>(viewProps)](const QString &tables,
                                                                         const QString &prepared) {
        if (viewProps)
            viewProps->viewShown(tables, prepared);
    };
    // The session (with its navigator) goes before the window's pages.
    viewProps->preparedChanged = [nav = QPointer<Navigator>(&nav)](bool read, bool write) {
        if (nav)
            nav->viewPreparedChanged(read, write);
    };
    viewProps->viewRenamed = [nav = QPointer<Navigator>(&nav)](const QString &oldName, const QString &newName) {
        QTreeWidgetItem *views = nav ? Navigator::childOfKind(nav->programNode(), NavKind::Views) : nullptr;
        if (QTreeWidgetItem *node = views ? Navigator::childNamed(views, oldName) : nullptr)
            node->setText(0, newName);
    };
    // The cross reference's go-to shows a view grid's page and focuses it.
    d->session->context().focusGridHandler = [&w, viewPages = QPointer<ViewPages>(viewPages)](HostGrid g) {
        if (!viewPages)
            return;
        DataGrid *grid = g == HostGrid::Aggregates ? viewPages->dbgrid_aggreg
                         : g == HostGrid::ViewFields ? viewPages->DBGrid_select
                                                     : viewPages->DBGrid_dbfile;
        QWidget *page = grid;
        while (page && page != w.ts_taskprop() && page != w.ts_main())
            page = page->parentWidget();
        if (page)
            w.showPage(page);
        if (grid)
            grid->setFocus();
    };
    new ProgramPages(w, *d->dm, *d->chooser);
    QPointer<Tf_scelta_css> cssDialog = new Tf_scelta_css(*d->dm, d->session->context(), *d->chooser, &w);
    const ProgramZooms::CssChoice css = [cssDialog](const QString &number) -> std::optional<QString> {
        if (cssDialog && cssDialog->choose(number))
            return cssDialog->selected_css;
        return std::nullopt;
    };
    auto *formProps = new FormProperties(w, *d->dm, *d->chooser, css);
    new ControlsProperties(w, formProps->ts_controls, *d->dm, *d->chooser, css);
    TableDefsRefresh &tableDefs = d->chooser->tableDefinitions();
    w.setCommand(Command::disabilitatablerep, [&tableDefs] { tableDefs.disabilitatablerep(); });
    w.setCommand(Command::abilitatablerep, [&tableDefs] { tableDefs.abilitatablerep(); });
    d->crossref = new Tf_crossref(*d->dm, d->session->context(), d->session->context(), &w);
    d->crossref->setRuntimeLookup([this] { return d->session->context().getKelvoRuntime(); });
    d->session->context().setCrossReference(d->crossref);
    w.setCommand(Command::cross_reference, [this] { d->crossref->toggle(); });
    w.setCommand(Command::get_tabdef, [this] {
        ProjectState &st = d->session->state();
        if (st.project_name.isEmpty())
            return;
        Tf_getdef dialog(*d->dm, d->session->project().repository(), d->session->context(), d->session->context(),
                         *d->chooser, getdefSettings(st), d->work.get());
        dialog.setWindowFlag(Qt::Window);
        dialog.exec();
    });
    d->operations = std::make_unique<OperationsModule>(*d->dm, w, *d->config, *d->chooser, *d->session);
    d->dataDefs = std::make_unique<DataDefinitionModule>(w, *d->dm, *d->chooser, d->session->context(),
                                                         d->operations->dialogs(), &d->session->menuEditor());
    // "Servers and databases" and "Tables", with the Index and Field
    // selections of the table selections.
    OperationDialogs *opDialogs = &d->operations->dialogs();
    TableSelections *selections = d->tableSelections.get();
    d->tablePages = DataDefPages::withDialogs(
        w, *d->dm, d->chooser.get(), selections->f_sceltachiave, d->chooser->dialogs().model,
        [selections] { return selections->chooseFields(); },
        [opDialogs](const QString &caption) { return opDialogs->chooseMoveRows(caption); });
    d->designerServices = std::make_unique<design::WorkbenchServices>(d->session->objects());
    d->designerServices->chooser = d->chooser.get();
    Tf_sceltaview *views = d->operations->dialogs().f_sceltaview;
    d->designerServices->viewSelectSlot = [views](const design::ViewSelectRequest &r) {
        design::ViewSelectAnswer a;
        if (!views)
            return a;
        if (const auto res = views->run({r.view_value, r.views_only})) {
            a.ok = true;
            a.view = res->viewValue;
        }
        return a;
    };
    d->designerServices->pictureSlot = [this](const QString &folder) {
        return design::runPictureDialog(d->work.get(), folder);
    };
    d->designerServices->cssChoice = css;
    d->propertyDialogs = std::make_unique<design::PropertyDialogs>(*d->dm, d->chooser.get(), d->designerServices.get(),
                                                                   d->work.get());
    d->designerServices->propertyDialogs = d->propertyDialogs.get();
    d->session->formDesigner().window().setServices(d->chooser.get(), d->designerServices.get());
}

bool Workbench::login()
{
    createBeforeLogin();
    if (!d->loginBox) {
        d->loginBox = new Tf_login(*d->work, *d->session, cfg.exePath, cfg.args, cfg.systemTemp, d->work.get());
        d->loginBox->setWindowFlag(Qt::Window);
    }
    d->loginBox->exec();
    // Closed without Start: the program ends. After a Start that failed to
    // complete, the main window is up and the program goes on.
    return d->loginBox->started;
}

void Workbench::createAfterLogin()
{
    if (d->about)
        return;
    Tf_work &w = *d->work;
    d->checkprg = new Tf_checkprg(*d->dm, d->session->context(), &w);
    d->session->setChecker(d->checkprg);
    d->about = new TAboutBox(w, cfg.exePath, &w);
    d->about->setWindowFlag(Qt::Window);
    w.setCommand(Command::about, [this] { d->about->exec(); });
    // The configuration file is read now, so the runtime can be found (the
    // lookup is quiet here: a missing runtime is told where it is needed).
    d->chooser->buildFunctionIndex(d->session->context().runtimeScript());
}

int Workbench::run()
{
    if (cfg.demoProject.isEmpty())
        cfg.demoProject = qEnvironmentVariable("KVSTUDIO_DEMO");
    createBeforeLogin();
    d->session->state().demo_project = cfg.demoProject;
    if (!login())
        return 0;
    createAfterLogin();
    return QApplication::exec();
}

Tdm_form &Workbench::dm_form() const
{
    if (!d->dm)
        throw std::logic_error("the repository has not been created yet");
    return *d->dm;
}

WorkbenchChooser &Workbench::chooser() const
{
    if (!d->chooser)
        throw std::logic_error("the main window has not been created yet");
    return *d->chooser;
}

design::WorkbenchServices &Workbench::designerServices() const
{
    if (!d->designerServices)
        throw std::logic_error("the main window has not been created yet");
    return *d->designerServices;
}

Tf_work &Workbench::f_work() const
{
    if (!d->work)
        throw std::logic_error("the main window has not been created yet");
    return *d->work;
}

Tf_config &Workbench::f_config() const
{
    if (!d->config)
        throw std::logic_error("the settings dialog has not been created yet");
    return *d->config;
}

Tf_login &Workbench::f_login() const
{
    if (!d->loginBox) {
        // Created on demand so that a test can prepare it without showing it.
        auto *self = const_cast<Workbench *>(this);
        self->createBeforeLogin();
        d->loginBox = new Tf_login(*d->work, *d->session, cfg.exePath, cfg.args, cfg.systemTemp, d->work.get());
        d->loginBox->setWindowFlag(Qt::Window);
    }
    return *d->loginBox;
}

TAboutBox &Workbench::aboutBox() const
{
    if (!d->about)
        throw std::logic_error("the about box has not been created yet");
    return *d->about;
}

Tf_checkprg &Workbench::f_checkprg() const
{
    if (!d->checkprg)
        throw std::logic_error("the checker window has not been created yet");
    return *d->checkprg;
}

CompletionLists &Workbench::completionLists() const { return d->lists; }

CrossReferenceEntry &Workbench::crossReference() const
{
    if (!d->crossref)
        throw std::logic_error("the main window is not created yet");
    return *d->crossref;
}

ProjectSession &Workbench::session() const
{
    if (!d->session)
        throw std::logic_error("the main window has not been created yet");
    return *d->session;
}

} // namespace kv
