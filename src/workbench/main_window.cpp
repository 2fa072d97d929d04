/*
 * Builds the main frame and keeps its pages, title and menu in step with the state of the project.
 * The constructor creates the widgets first, then the actions, and applies the menu states last,
 * because those are set on the finished actions. Buttons and actions do no work themselves: they
 * pass a Command to run or onMenuItem. The state setters change the one shared frame record and
 * then recompute the menu from it. The first show hides the project area once, and a close goes
 * through only after the hook and the closing command agree.
 */
#include "workbench/main_window.h"

#include "workbench/frame_widgets.h"

#include <QCloseEvent>
#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/prompter.h"

namespace kv {

// The fields serve as both input and output: fileName is the file proposed at the start and is
// replaced only on acceptance. After a cancel it keeps its old value, so the caller must test the
// result and not the name.
bool ProjectFileDialog::execute(QWidget *parent)
{
    QFileDialog dlg(parent);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setNameFilter(filter);
    dlg.setDefaultSuffix(defaultSuffix);
    if (!fileName.isEmpty())
        dlg.selectFile(fileName);
    // The list is tested as well as the answer, since first() below needs at least one entry.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return false;
    fileName = dlg.selectedFiles().first();
    return true;
}

namespace {

// Makes a page and appends it to the given stack. The caption is stored as the page's window
// title, which a child widget does not display; pageCaption reads it back for the header.
QWidget *addPage(QStackedWidget *pc, const char *name, const char *caption)
{
    auto *page = new QWidget(pc);
    page->setObjectName(QString::fromLatin1(name));
    page->setWindowTitle(QString::fromLatin1(caption));
    // Every page gets a vertical box layout. The casts to QVBoxLayout in the build methods rely on
    // this, so another layout type here would make them invalid.
    auto *lay = new QVBoxLayout(page);
    lay->setContentsMargins(4, 4, 4, 4);
    pc->addWidget(page);
    return page;
}

// The form may still be without a widget when rows are added, as on the login page: Qt gives the
// labels their parent once the form is added to the page's layout.
QLineEdit *addEdit(QFormLayout *form, QWidget *parent, const char *name, const char *label)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    form->addRow(QString::fromLatin1(label), e);
    return e;
}

} // namespace

Tf_work::Tf_work(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("f_work"));
    setWindowTitle(QStringLiteral("Kelvo Modrin"));
    setWindowIcon(QIcon(programPicture(64)));
    resize(1024, 740);

    ui.dbnav = new RecordNavigator(this);

    auto *central = new QWidget(this);
    auto *vl = new QVBoxLayout(central);
    vl->setContentsMargins(0, 0, 0, 0);
    vl->setSpacing(0);
    ui.HeaderControl1 = new HeaderBar(central);
    vl->addWidget(ui.HeaderControl1);
    ui.LogPanel = new QLabel(central);
    ui.LogPanel->setObjectName(QStringLiteral("LogPanel"));
    ui.LogPanel->setAlignment(Qt::AlignCenter);
    ui.LogPanel->setFrameShape(QFrame::StyledPanel);
    ui.LogPanel->setMinimumHeight(60);
    ui.LogPanel->hide();
    vl->addWidget(ui.LogPanel);

    ui.splitter = new QSplitter(Qt::Horizontal, central);
    ui.splitter->setObjectName(QStringLiteral("Splitter1"));
    ui.supertree = new QTreeWidget(ui.splitter);
    ui.supertree->setObjectName(QStringLiteral("supertree"));
    ui.supertree->setHeaderHidden(true);
    ui.supertree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui.supertree->installEventFilter(this);
    ui.PageControl1 = new QStackedWidget(ui.splitter);
    ui.PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Fixes the order in the splitter: the tree is index 0 and the page stack index 1, which the
    // stretch factors and sizes below depend on.
    ui.splitter->addWidget(ui.supertree);
    ui.splitter->addWidget(ui.PageControl1);
    // With factors 0 and 1, extra width goes to the pages when the window grows, and the tree
    // keeps its width.
    ui.splitter->setStretchFactor(0, 0);
    ui.splitter->setStretchFactor(1, 1);
    // 260 and 760 come to 1020, close to the initial window width of 1024; the splitter adapts
    // them to the room it really has.
    ui.splitter->setSizes({260, 760});
    vl->addWidget(ui.splitter, 1);
    setCentralWidget(central);

    ui.StatusBar1 = new StatusPanels(this);
    setStatusBar(ui.StatusBar1);

    buildPages();
    buildActions();

    connect(ui.HeaderControl1, &HeaderBar::navigatorClicked, this, [this] {
        ui.supertree->setVisible(!ui.supertree->isVisible());
    });
    connect(ui.HeaderControl1, &HeaderBar::stateClicked, this, &Tf_work::onHeaderStateClicked);

    // Creation: the page control stays hidden until a page is opened.
    ui.PageControl1->hide();
    // The frame record still has its defaults here, so New, Open and Recent projects start
    // enabled, while Close project, the record commands, Check program and the check-out commands
    // start disabled.
    applyMenuStates();
}

Tf_work::~Tf_work() = default;

// Pages live in two stacks: PageControl1 holds the main pages, and PageControl2, which sits on the
// program page, holds the pages of one program. A page's parent tells the two kinds apart, and
// showPage depends on that, so a new page must be added to the stack it belongs to.
void Tf_work::buildPages()
{
    ui.ts_applicazione = addPage(ui.PageControl1, "ts_applicazione", "Application properties");
    buildApplicationPage();
    ui.ts_database = addPage(ui.PageControl1, "ts_database", "Servers and databases");
    ui.ts_tabelle = addPage(ui.PageControl1, "ts_tabelle", "Tables");
    ui.ts_models = addPage(ui.PageControl1, "ts_models", "Data models");
    ui.ts_appvars = addPage(ui.PageControl1, "ts_appvars", "Application variables");
    ui.ts_programmi = addPage(ui.PageControl1, "ts_programmi", "Program");
    ui.PageControl2 = new QStackedWidget(ui.ts_programmi);
    ui.PageControl2->setObjectName(QStringLiteral("PageControl2"));
    ui.ts_programmi->layout()->addWidget(ui.PageControl2);
    ui.ts_taskprop = addPage(ui.PageControl2, "ts_taskprop", "View Property");
    ui.ts_main = addPage(ui.PageControl2, "ts_main", "View fields");
    ui.ts_azioni = addPage(ui.PageControl2, "ts_azioni", "Actions");
    ui.ts_espressioni = addPage(ui.PageControl2, "ts_espressioni", "Expressions");
    ui.ts_form = addPage(ui.PageControl2, "ts_form", "Forms");
    ui.ts_prg_prop = addPage(ui.PageControl2, "ts_prg_prop", "Properties");
    ui.ts_variabili_prg = addPage(ui.PageControl2, "ts_variabili_prg", "Variables");
    ui.ts_parametri = addPage(ui.PageControl2, "ts_parametri", "Parameters");
    ui.ts_report = addPage(ui.PageControl2, "ts_report", "Protocols");
    ui.ts_io = addPage(ui.PageControl2, "ts_io", "I/O Resources");
    ui.ts_menu = addPage(ui.PageControl1, "ts_menu", "Menus");

    ui.ts_cvs = addPage(ui.PageControl1, "ts_cvs", "CVS");
    ui.checked_list = new QTreeWidget(ui.ts_cvs);
    ui.checked_list->setObjectName(QStringLiteral("checked_list"));
    ui.checked_list->setHeaderLabels({QStringLiteral("Object"), QStringLiteral("User")});
    ui.checked_list->setRootIsDecorated(false);
    ui.ts_cvs->layout()->addWidget(ui.checked_list);
    ui.b_refresh_checked = new QPushButton(QStringLiteral("&Refresh"), ui.ts_cvs);
    ui.b_refresh_checked->setObjectName(QStringLiteral("b_refresh_checked"));
    ui.ts_cvs->layout()->addWidget(ui.b_refresh_checked);
    // refresh_checked has no menu item and no action, so this button passes the command to run
    // directly.
    connect(ui.b_refresh_checked, &QPushButton::clicked, this, [this] { run(Command::refresh_checked); });

    ui.ts_openapp = addPage(ui.PageControl1, "ts_openapp", "Recent projects");
    buildRecentPage();

    ui.ts_programs = addPage(ui.PageControl1, "ts_programs", "Programs");
    ui.programs_grid_host = new QWidget(ui.ts_programs);
    ui.programs_grid_host->setObjectName(QStringLiteral("programs_grid_host"));
    // Nothing is put into the host here; its layout without margins lets a widget added to it fill
    // the area to the edges.
    auto *gl = new QVBoxLayout(ui.programs_grid_host);
    gl->setContentsMargins(0, 0, 0, 0);
    ui.ts_programs->layout()->addWidget(ui.programs_grid_host);
    ui.b_refresh_programs = new QPushButton(QStringLiteral("&Refresh"), ui.ts_programs);
    ui.b_refresh_programs->setObjectName(QStringLiteral("b_refresh_programs"));
    ui.ts_programs->layout()->addWidget(ui.b_refresh_programs);
    connect(ui.b_refresh_programs, &QPushButton::clicked, this, [this] { run(Command::refresh_programs); });

    ui.ts_running = addPage(ui.PageControl1, "ts_running", "Work in progress");
    auto *running = new QLabel(QStringLiteral("Work in progress. Please wait."), ui.ts_running);
    running->setObjectName(QStringLiteral("l_running"));
    running->setAlignment(Qt::AlignCenter);
    ui.ts_running->layout()->addWidget(running);

    // Never shown: holds the developer name and the design area size that
    // the login box fills, and the button that completes the login.
    ui.ts_login = addPage(ui.PageControl1, "ts_login", "Login");
    auto *lf = new QFormLayout;
    ui.e_user = addEdit(lf, ui.ts_login, "e_user", "User:");
    ui.e_res_x = addEdit(lf, ui.ts_login, "e_res_x", "Width:");
    ui.e_res_y = addEdit(lf, ui.ts_login, "e_res_y", "Height:");
    // Initial values only: the login box overwrites both edits with the configured size, or with
    // its own defaults, when it prepares.
    ui.e_res_x->setText(QStringLiteral("1024"));
    ui.e_res_y->setText(QStringLiteral("768"));
    // The cast is needed because layout() returns a plain QLayout, which has no addLayout.
    static_cast<QVBoxLayout *>(ui.ts_login->layout())->addLayout(lf);
    ui.b_login_ok = new QPushButton(QStringLiteral("&Ok"), ui.ts_login);
    ui.b_login_ok->setObjectName(QStringLiteral("b_login_ok"));
    ui.ts_login->layout()->addWidget(ui.b_login_ok);

    // Connected after all pages are in, because adding the first page to an empty stack makes it
    // current and would fire the signal during construction. Both stacks share the handler: while
    // the program page is in front, the title is that of the inner page, otherwise that of the
    // main page, so an inner change behind another page leaves the title as it was.
    for (QStackedWidget *pc : {ui.PageControl1, ui.PageControl2}) {
        connect(pc, &QStackedWidget::currentChanged, this, [this](int) {
            if (QWidget *p = currentPage())
                ui.HeaderControl1->setTitle(p == ui.ts_programmi ? pageCaption(ui.PageControl2->currentWidget())
                                                           : pageCaption(p));
        });
    }
}

// Fills the page that buildPages has just created, so ts_applicazione must exist before the call.
// Widgets appear from top to bottom in the order they are added to the page's layout.
void Tf_work::buildApplicationPage()
{
    auto *form = new QFormLayout;
    ui.db_titolo = addEdit(form, ui.ts_applicazione, "db_titolo", "Title");
    ui.db_q7_alias = addEdit(form, ui.ts_applicazione, "db_q7_alias", "Kelvo runtime folder");
    ui.db_default_menu = addEdit(form, ui.ts_applicazione, "db_default_menu", "Default menu");
    static_cast<QVBoxLayout *>(ui.ts_applicazione->layout())->addLayout(form);

    auto *events = new QGroupBox(QStringLiteral("Application events"), ui.ts_applicazione);
    events->setObjectName(QStringLiteral("gb_events"));
    auto *ef = new QFormLayout(events);
    ui.db_reqprg = addEdit(ef, events, "db_reqprg", "On request program");
    ui.db_startprg = addEdit(ef, events, "db_startprg", "Start program (after login)");
    ui.ts_applicazione->layout()->addWidget(events);

    auto *vf = new QFormLayout;
    ui.db_validate = new QComboBox(ui.ts_applicazione);
    ui.db_validate->setObjectName(QStringLiteral("db_validate"));
    ui.db_validate->addItems({QStringLiteral("Nothing"), QStringLiteral("Mandatory"), QStringLiteral("Mixed")});
    vf->addRow(QStringLiteral("User validation"), ui.db_validate);
    static_cast<QVBoxLayout *>(ui.ts_applicazione->layout())->addLayout(vf);

    ui.gb_repository_files = new QGroupBox(QStringLiteral("Repository files"), ui.ts_applicazione);
    ui.gb_repository_files->setObjectName(QStringLiteral("gb_repository_files"));
    auto *rf = new QFormLayout(ui.gb_repository_files);
    ui.db_dbs = addEdit(rf, ui.gb_repository_files, "db_dbs", "Servers and databases");
    ui.db_tables = addEdit(rf, ui.gb_repository_files, "db_tables", "Tables");
    ui.db_models = addEdit(rf, ui.gb_repository_files, "db_models", "Data models");
    ui.db_menus = addEdit(rf, ui.gb_repository_files, "db_menus", "Menus");
    ui.db_appvars = addEdit(rf, ui.gb_repository_files, "db_appvars", "Application variables");
    ui.db_views = addEdit(rf, ui.gb_repository_files, "db_views", "View models");
    // Hidden as a group, yet its six edits exist and can be filled and read; showing the box shows
    // them together.
    ui.gb_repository_files->hide();
    ui.ts_applicazione->layout()->addWidget(ui.gb_repository_files);

    ui.b_publish = new QPushButton(QStringLiteral("&Publish"), ui.ts_applicazione);
    ui.b_publish->setObjectName(QStringLiteral("b_publish"));
    auto *bl = new QHBoxLayout;
    bl->addStretch(1);
    bl->addWidget(ui.b_publish);
    static_cast<QVBoxLayout *>(ui.ts_applicazione->layout())->addLayout(bl);
    // Takes up the spare height below the button, so the fields stay together at the top when the
    // window grows.
    static_cast<QVBoxLayout *>(ui.ts_applicazione->layout())->addStretch(1);
    connect(ui.b_publish, &QPushButton::clicked, this, [this] { run(Command::publish); });
}

void Tf_work::buildRecentPage()
{
    ui.list_recent = new QTreeWidget(ui.ts_openapp);
    ui.list_recent->setObjectName(QStringLiteral("list_recent"));
    ui.list_recent->setHeaderLabels({QStringLiteral("Project"), QStringLiteral("Path")});
    ui.list_recent->setRootIsDecorated(false);
    ui.list_recent->setSelectionMode(QAbstractItemView::SingleSelection);
    ui.list_recent->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui.list_recent->header()->resizeSection(0, 200);
    // The context menu is made from the list's own actions, so adding the two actions below is
    // enough to fill it, in that order.
    ui.list_recent->setContextMenuPolicy(Qt::ActionsContextMenu);
    ui.recent_select = new QAction(QStringLiteral("&Select"), ui.list_recent);
    ui.recent_select->setObjectName(QStringLiteral("recent_select"));
    // Qt treats the main Return key and the keypad's Enter as different keys, so both are listed.
    ui.recent_select->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    // Limited to the moments when the list itself has the focus; a wider context would take Return
    // away from the other controls of the window.
    ui.recent_select->setShortcutContext(Qt::WidgetShortcut);
    ui.recent_remove = new QAction(QStringLiteral("&Remove"), ui.list_recent);
    ui.recent_remove->setObjectName(QStringLiteral("recent_remove"));
    ui.list_recent->addAction(ui.recent_select);
    ui.list_recent->addAction(ui.recent_remove);
    ui.ts_openapp->layout()->addWidget(ui.list_recent);
    ui.b_open_recent = new QPushButton(QStringLiteral("&Open"), ui.ts_openapp);
    ui.b_open_recent->setObjectName(QStringLiteral("b_open_recent"));
    auto *bl = new QHBoxLayout;
    bl->addStretch(1);
    bl->addWidget(ui.b_open_recent);
    static_cast<QVBoxLayout *>(ui.ts_openapp->layout())->addLayout(bl);
}

// Gathers the menu's actions and the ones without a menu item in a single hash by command. The
// menu loop must run before makeAction adds its entries, or those would be connected twice and run
// their command twice per trigger.
void Tf_work::buildActions()
{
    actions = buildMainMenu(menuBar(), this);
    for (auto it = actions.cbegin(); it != actions.cend(); ++it) {
        // Copied out of the iterator, which no longer exists when the action fires.
        const Command c = it.key();
        connect(it.value(), &QAction::triggered, this, [this, c] { onMenuItem(c); });
    }

    auto makeAction = [this](Command c, const char *name, const char *key) {
        auto *a = new QAction(QString::fromLatin1(name), this);
        a->setObjectName(QString::fromLatin1(name));
        if (*key)
            a->setShortcut(QKeySequence(QString::fromLatin1(key), QKeySequence::PortableText));
        // These actions are in no menu, and a shortcut works only if its action belongs to a
        // widget; adding it to the window makes F7 available there.
        addAction(a);
        connect(a, &QAction::triggered, this, [this, c] { run(c); });
        actions.insert(c, a);
    };
    makeAction(Command::filtro, "filtro", "F7");

    // The page control's pop-up: "Menu" puts the focus on the navigator.
    ui.page_menu = new QAction(QStringLiteral("Menu"), ui.PageControl1);
    ui.page_menu->setObjectName(QStringLiteral("page_menu"));
    ui.page_menu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab));
    // Ctrl+Tab works while the focus is in the page control or in any widget inside it, so it can
    // be used from an edit on a page.
    ui.page_menu->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    ui.PageControl1->addAction(ui.page_menu);
    ui.PageControl1->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(ui.page_menu, &QAction::triggered, this, [this] {
        // With the navigator hidden there is nothing to receive the focus, so it stays where it
        // is.
        if (ui.supertree->isVisible())
            ui.supertree->setFocus(Qt::ShortcutFocusReason);
    });
    makeAction(Command::salva_prg, "salva_prg", "");
    makeAction(Command::abilitatablerep, "abilitatablerep", "");
    makeAction(Command::disabilitatablerep, "disabilitatablerep", "");
    // Run by the program reader and writer around their work; nothing to do.
    makeAction(Command::abilitaprgtab, "abilitaprgtab", "");
    makeAction(Command::disabilitaprgtab, "disabilitaprgtab", "");
}

// --- pages ------------------------------------------------------------------

void Tf_work::showPage(QWidget *page)
{
    // A null page changes nothing, and pageShown is not sent for it.
    if (!page)
        return;
    // For an inner page the inner stack is switched first, so the program page already has the
    // right content when it comes to the front. Showing ts_azioni selects it in PageControl2,
    // selects ts_programmi in PageControl1 and leaves "Actions" in the header.
    if (page->parentWidget() == ui.PageControl2) {
        ui.PageControl2->setCurrentWidget(page);
        ui.PageControl1->setCurrentWidget(ui.ts_programmi);
    } else {
        ui.PageControl1->setCurrentWidget(page);
    }
    ui.PageControl1->show();
    // Written here as well as in the currentChanged handler, because that signal is not sent when
    // the page is already current, while the title may have been replaced since.
    ui.HeaderControl1->setTitle(pageCaption(page));
    // Sent last, so receivers find the page current and the title set.
    Q_EMIT pageShown(page);
}

// Gives the page of the outer stack only: for any page of a program the result is ts_programmi,
// and the inner page has to be asked from PageControl2.
QWidget *Tf_work::currentPage() const { return ui.PageControl1->currentWidget(); }

QString Tf_work::pageCaption(const QWidget *page) const
{
    return page ? page->windowTitle() : QString();
}

// Main pages come first, then the inner ones. The list includes the program page that contains the
// inner stack and the login page that is never shown.
QList<QWidget *> Tf_work::pages() const
{
    QList<QWidget *> l;
    for (QStackedWidget *pc : {ui.PageControl1, ui.PageControl2})
        for (int i = 0; i < pc->count(); ++i)
            l << pc->widget(i);
    return l;
}

// --- frame state ----------------------------------------------------------------

void Tf_work::applyMenuStates()
{
    // The states are recomputed as a whole from the frame record, so a setter need not know which
    // items its field affects. A command without an action is skipped, and actions without a rule
    // keep the state they have.
    const QHash<Command, bool> states = menuEnabledStates(frame);
    for (auto it = states.cbegin(); it != states.cend(); ++it)
        if (QAction *a = actions.value(it.key()))
            a->setEnabled(it.value());
}

void Tf_work::setProjectOpen(bool open)
{
    frame.projectOpen = open;
    // Set on opening and not reset on closing: after open and close, projectOpen is false and
    // projectWasOpened true, which keeps "Checked objects" enabled.
    if (open)
        frame.projectWasOpened = true;
    applyMenuStates();
}

void Tf_work::setProgramLoaded(bool loaded)
{
    frame.programLoaded = loaded;
    applyMenuStates();
}

// The flag is independent of projectOpen: opening or closing a project does not change it, so the
// caller has to switch it when the page or the project changes.
void Tf_work::setRecordCommandsEnabled(bool on)
{
    frame.recordCommands = on;
    applyMenuStates();
}

// The three values are taken together and applied once, so the menu never shows a mix of the old
// object's state and the new one's.
void Tf_work::setCheckoutCommands(bool objectShown, bool isEditable, bool isCheckedOut)
{
    frame.objectShown = objectShown;
    frame.editable = isEditable;
    frame.checkedOut = isCheckedOut;
    applyMenuStates();
}

// Changes only what is seen: the frame record and the menu stay as they are. Passing true also
// brings back a navigator that was switched off from the header.
void Tf_work::setProjectFrameVisible(bool visible)
{
    ui.PageControl1->setVisible(visible);
    ui.HeaderControl1->setVisible(visible);
    // The ui.splitter's handle goes with the tree: a hidden child hides it.
    ui.supertree->setVisible(visible);
}

// Asks whether the tree itself was hidden. isVisible would also be false while the main window is
// not on the screen, even with the navigator switched on.
bool Tf_work::navigatorVisible() const { return !ui.supertree->isHidden(); }

// --- show step, status bar ---------------------------------------------------------

void Tf_work::showStep()
{
    // Show events come again whenever the window is hidden and shown; without this test the layout
    // step would then hide the pages of an open project.
    if (shown)
        return;
    shown = true;
    versionMajor = 3;
    versionMinor = 0;
    versionBuild = 0;
    // The text is made of the major and minor numbers only, here "3.0"; the build number is left
    // out.
    toolVersion = QString::number(versionMajor) + QLatin1Char('.') + QString::number(versionMinor);
    // Pages are switched by code only: a stacked widget has no tabs to hide.
    ui.PageControl1->setCurrentWidget(ui.ts_openapp);
    // The current page was chosen just before, so a later show of the page control starts with the
    // recent projects. The switch also writes that title into the header, which is hidden next.
    ui.PageControl1->hide();
    ui.supertree->hide();
    ui.HeaderControl1->hide();
    if (QAction *a = actions.value(Command::chiusuraprogetto))
        a->setEnabled(false);
    clearStatusPanels();
}

// Empties the first two panels and rebuilds the third from the developer edit. The name is read at
// the time of the call, so a later change of the edit appears only after another call.
void Tf_work::clearStatusPanels()
{
    ui.StatusBar1->setPanelText(0, QString());
    ui.StatusBar1->setPanelText(1, QString());
    ui.StatusBar1->setPanelText(2, QStringLiteral("|   Developer: ") + ui.e_user->text());
    resizeStatusPanels();
}

void Tf_work::resizeStatusPanels() { ui.StatusBar1->relayoutPanels(); }

void Tf_work::showEvent(QShowEvent *e)
{
    // Comes before the base handler, so the project area is already hidden when the window first
    // appears.
    showStep();
    QMainWindow::showEvent(e);
}

// The hook is asked first, and its refusal ends the test, so the closing command does not run
// then. A hook that is not set counts as consent. An exception-free refusal from either side
// leaves the window open through ignore.
void Tf_work::closeEvent(QCloseEvent *e)
{
    // A designer whose save failed keeps the window, and so does a unit
    // save that failed: its edit is still in the tables. No answer to the
    // questions cancels the close.
    if ((beforeClose && !beforeClose()) || !tryRun(Command::closing)) {
        e->ignore();
        return;
    }
    QMainWindow::closeEvent(e);
}

void Tf_work::onHeaderStateClicked()
{
    // The mark is cleared before the list is shown. The title is written last because a page
    // switch puts the page's own caption there, which for the list's page is "CVS".
    ui.HeaderControl1->setCheckState(QString(), CheckImage::None);
    showCheckedObjects();
    ui.HeaderControl1->setTitle(QStringLiteral("Checked objects"));
}

} // namespace kv
