#include "workbench/main_window.h"

#include "workbench/frame_widgets.h"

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

#include "platform/ini_file.h"
#include "platform/prompter.h"

namespace kv {

bool ProjectFileDialog::execute(QWidget *parent)
{
    QFileDialog dlg(parent);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setNameFilter(filter);
    dlg.setDefaultSuffix(defaultSuffix);
    if (!fileName.isEmpty())
        dlg.selectFile(fileName);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return false;
    fileName = dlg.selectedFiles().first();
    return true;
}

namespace {

QWidget *addPage(QStackedWidget *pc, const char *name, const char *caption)
{
    auto *page = new QWidget(pc);
    page->setObjectName(QString::fromLatin1(name));
    page->setWindowTitle(QString::fromLatin1(caption));
    auto *lay = new QVBoxLayout(page);
    lay->setContentsMargins(4, 4, 4, 4);
    pc->addWidget(page);
    return page;
}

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

    dbnav = new RecordNavigator(this);

    auto *central = new QWidget(this);
    auto *vl = new QVBoxLayout(central);
    vl->setContentsMargins(0, 0, 0, 0);
    vl->setSpacing(0);
    HeaderControl1 = new HeaderBar(central);
    vl->addWidget(HeaderControl1);
    LogPanel = new QLabel(central);
    LogPanel->setObjectName(QStringLiteral("LogPanel"));
    LogPanel->setAlignment(Qt::AlignCenter);
    LogPanel->setFrameShape(QFrame::StyledPanel);
    LogPanel->setMinimumHeight(60);
    LogPanel->hide();
    vl->addWidget(LogPanel);

    splitter = new QSplitter(Qt::Horizontal, central);
    splitter->setObjectName(QStringLiteral("Splitter1"));
    supertree = new QTreeWidget(splitter);
    supertree->setObjectName(QStringLiteral("supertree"));
    supertree->setHeaderHidden(true);
    supertree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    supertree->installEventFilter(this);
    PageControl1 = new QStackedWidget(splitter);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    splitter->addWidget(supertree);
    splitter->addWidget(PageControl1);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({260, 760});
    vl->addWidget(splitter, 1);
    setCentralWidget(central);

    StatusBar1 = new StatusPanels(this);
    setStatusBar(StatusBar1);

    buildPages();
    buildActions();

    connect(HeaderControl1, &HeaderBar::navigatorClicked, this, [this] {
        supertree->setVisible(!supertree->isVisible());
    });
    connect(HeaderControl1, &HeaderBar::stateClicked, this, &Tf_work::onHeaderStateClicked);

    // Creation: the page control stays hidden until a page is opened.
    PageControl1->hide();
    applyMenuStates();
}

Tf_work::~Tf_work() = default;

void Tf_work::buildPages()
{
    ts_applicazione = addPage(PageControl1, "ts_applicazione", "Application properties");
    buildApplicationPage();
    ts_database = addPage(PageControl1, "ts_database", "Servers and databases");
    ts_tabelle = addPage(PageControl1, "ts_tabelle", "Tables");
    ts_models = addPage(PageControl1, "ts_models", "Data models");
    ts_appvars = addPage(PageControl1, "ts_appvars", "Application variables");
    ts_programmi = addPage(PageControl1, "ts_programmi", "Program");
    PageControl2 = new QStackedWidget(ts_programmi);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    ts_programmi->layout()->addWidget(PageControl2);
    ts_taskprop = addPage(PageControl2, "ts_taskprop", "View Property");
    ts_main = addPage(PageControl2, "ts_main", "View fields");
    ts_azioni = addPage(PageControl2, "ts_azioni", "Actions");
    ts_espressioni = addPage(PageControl2, "ts_espressioni", "Expressions");
    ts_form = addPage(PageControl2, "ts_form", "Forms");
    ts_prg_prop = addPage(PageControl2, "ts_prg_prop", "Properties");
    ts_variabili_prg = addPage(PageControl2, "ts_variabili_prg", "Variables");
    ts_parametri = addPage(PageControl2, "ts_parametri", "Parameters");
    ts_report = addPage(PageControl2, "ts_report", "Protocols");
    ts_io = addPage(PageControl2, "ts_io", "I/O Resources");
    ts_menu = addPage(PageControl1, "ts_menu", "Menus");

    ts_cvs = addPage(PageControl1, "ts_cvs", "CVS");
    checked_list = new QTreeWidget(ts_cvs);
    checked_list->setObjectName(QStringLiteral("checked_list"));
    checked_list->setHeaderLabels({QStringLiteral("Object"), QStringLiteral("User")});
    checked_list->setRootIsDecorated(false);
    ts_cvs->layout()->addWidget(checked_list);
    b_refresh_checked = new QPushButton(QStringLiteral("&Refresh"), ts_cvs);
    b_refresh_checked->setObjectName(QStringLiteral("b_refresh_checked"));
    ts_cvs->layout()->addWidget(b_refresh_checked);
    connect(b_refresh_checked, &QPushButton::clicked, this, [this] { runCommand(QStringLiteral("refresh_checked")); });

    ts_openapp = addPage(PageControl1, "ts_openapp", "Recent projects");
    buildRecentPage();

    ts_programs = addPage(PageControl1, "ts_programs", "Programs");
    programs_grid_host = new QWidget(ts_programs);
    programs_grid_host->setObjectName(QStringLiteral("programs_grid_host"));
    auto *gl = new QVBoxLayout(programs_grid_host);
    gl->setContentsMargins(0, 0, 0, 0);
    ts_programs->layout()->addWidget(programs_grid_host);
    b_refresh_programs = new QPushButton(QStringLiteral("&Refresh"), ts_programs);
    b_refresh_programs->setObjectName(QStringLiteral("b_refresh_programs"));
    ts_programs->layout()->addWidget(b_refresh_programs);
    connect(b_refresh_programs, &QPushButton::clicked, this, [this] { runCommand(QStringLiteral("refresh_programs")); });

    ts_running = addPage(PageControl1, "ts_running", "Work in progress");
    auto *running = new QLabel(QStringLiteral("Work in progress. Please wait."), ts_running);
    running->setObjectName(QStringLiteral("l_running"));
    running->setAlignment(Qt::AlignCenter);
    ts_running->layout()->addWidget(running);

    // Never shown: holds the developer name and the design area size that
    // the login box fills, and the button that completes the login.
    ts_login = addPage(PageControl1, "ts_login", "Login");
    auto *lf = new QFormLayout;
    e_user = addEdit(lf, ts_login, "e_user", "User:");
    e_res_x = addEdit(lf, ts_login, "e_res_x", "Width:");
    e_res_y = addEdit(lf, ts_login, "e_res_y", "Height:");
    e_res_x->setText(QStringLiteral("1024"));
    e_res_y->setText(QStringLiteral("768"));
    static_cast<QVBoxLayout *>(ts_login->layout())->addLayout(lf);
    b_login_ok = new QPushButton(QStringLiteral("&Ok"), ts_login);
    b_login_ok->setObjectName(QStringLiteral("b_login_ok"));
    ts_login->layout()->addWidget(b_login_ok);
    connect(b_login_ok, &QPushButton::clicked, this, [this] {
        try {
            loginCompletion();
        } catch (const std::exception &e) {
            prompter().error(QString::fromUtf8(e.what()));
        }
    });

    for (QStackedWidget *pc : {PageControl1, PageControl2}) {
        connect(pc, &QStackedWidget::currentChanged, this, [this](int) {
            if (QWidget *p = currentPage())
                HeaderControl1->setTitle(p == ts_programmi ? pageCaption(PageControl2->currentWidget())
                                                           : pageCaption(p));
        });
    }
}

void Tf_work::buildApplicationPage()
{
    auto *form = new QFormLayout;
    db_titolo = addEdit(form, ts_applicazione, "db_titolo", "Title");
    db_q7_alias = addEdit(form, ts_applicazione, "db_q7_alias", "Kelvo runtime folder");
    db_default_menu = addEdit(form, ts_applicazione, "db_default_menu", "Default menu");
    static_cast<QVBoxLayout *>(ts_applicazione->layout())->addLayout(form);

    auto *events = new QGroupBox(QStringLiteral("Application events"), ts_applicazione);
    events->setObjectName(QStringLiteral("gb_events"));
    auto *ef = new QFormLayout(events);
    db_reqprg = addEdit(ef, events, "db_reqprg", "On request program");
    db_startprg = addEdit(ef, events, "db_startprg", "Start program (after login)");
    ts_applicazione->layout()->addWidget(events);

    auto *vf = new QFormLayout;
    db_validate = new QComboBox(ts_applicazione);
    db_validate->setObjectName(QStringLiteral("db_validate"));
    db_validate->addItems({QStringLiteral("Nothing"), QStringLiteral("Mandatory"), QStringLiteral("Mixed")});
    vf->addRow(QStringLiteral("User validation"), db_validate);
    static_cast<QVBoxLayout *>(ts_applicazione->layout())->addLayout(vf);

    gb_repository_files = new QGroupBox(QStringLiteral("Repository files"), ts_applicazione);
    gb_repository_files->setObjectName(QStringLiteral("gb_repository_files"));
    auto *rf = new QFormLayout(gb_repository_files);
    db_dbs = addEdit(rf, gb_repository_files, "db_dbs", "Servers and databases");
    db_tables = addEdit(rf, gb_repository_files, "db_tables", "Tables");
    db_models = addEdit(rf, gb_repository_files, "db_models", "Data models");
    db_menus = addEdit(rf, gb_repository_files, "db_menus", "Menus");
    db_appvars = addEdit(rf, gb_repository_files, "db_appvars", "Application variables");
    db_views = addEdit(rf, gb_repository_files, "db_views", "View models");
    gb_repository_files->hide();
    ts_applicazione->layout()->addWidget(gb_repository_files);

    b_publish = new QPushButton(QStringLiteral("&Publish"), ts_applicazione);
    b_publish->setObjectName(QStringLiteral("b_publish"));
    auto *bl = new QHBoxLayout;
    bl->addStretch(1);
    bl->addWidget(b_publish);
    static_cast<QVBoxLayout *>(ts_applicazione->layout())->addLayout(bl);
    static_cast<QVBoxLayout *>(ts_applicazione->layout())->addStretch(1);
    connect(b_publish, &QPushButton::clicked, this, [this] { runCommand(QStringLiteral("publish")); });
}

void Tf_work::buildRecentPage()
{
    list_recent = new QTreeWidget(ts_openapp);
    list_recent->setObjectName(QStringLiteral("list_recent"));
    list_recent->setHeaderLabels({QStringLiteral("Project"), QStringLiteral("Path")});
    list_recent->setRootIsDecorated(false);
    list_recent->setSelectionMode(QAbstractItemView::SingleSelection);
    list_recent->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_recent->header()->resizeSection(0, 200);
    list_recent->setContextMenuPolicy(Qt::ActionsContextMenu);
    recent_select = new QAction(QStringLiteral("&Select"), list_recent);
    recent_select->setObjectName(QStringLiteral("recent_select"));
    recent_select->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    recent_select->setShortcutContext(Qt::WidgetShortcut);
    recent_remove = new QAction(QStringLiteral("&Remove"), list_recent);
    recent_remove->setObjectName(QStringLiteral("recent_remove"));
    list_recent->addAction(recent_select);
    list_recent->addAction(recent_remove);
    ts_openapp->layout()->addWidget(list_recent);
    b_open_recent = new QPushButton(QStringLiteral("&Open"), ts_openapp);
    b_open_recent->setObjectName(QStringLiteral("b_open_recent"));
    auto *bl = new QHBoxLayout;
    bl->addStretch(1);
    bl->addWidget(b_open_recent);
    static_cast<QVBoxLayout *>(ts_openapp->layout())->addLayout(bl);

    connect(b_open_recent, &QPushButton::clicked, this, &Tf_work::openSelectedRecent);
    connect(recent_select, &QAction::triggered, this, &Tf_work::openSelectedRecent);
    connect(recent_remove, &QAction::triggered, this, &Tf_work::removeSelectedRecent);
    connect(list_recent, &QTreeWidget::itemDoubleClicked, this, [this] { openSelectedRecent(); });
}

void Tf_work::buildActions()
{
    menuActions = buildMainMenu(menuBar(), this);
    create = menuActions.value(QStringLiteral("create"));
    delete_ = menuActions.value(QStringLiteral("delete"));
    cancel = menuActions.value(QStringLiteral("cancel"));
    edit_obj = menuActions.value(QStringLiteral("edit_obj"));
    for (auto it = menuActions.cbegin(); it != menuActions.cend(); ++it) {
        const QString name = it.key();
        connect(it.value(), &QAction::triggered, this, [this, name] { onMenuItem(name); });
    }

    auto makeAction = [this](const char *name, const char *key) {
        auto *a = new QAction(QString::fromLatin1(name), this);
        a->setObjectName(QString::fromLatin1(name));
        if (*key)
            a->setShortcut(QKeySequence(QString::fromLatin1(key), QKeySequence::PortableText));
        addAction(a);
        const QString n = a->objectName();
        connect(a, &QAction::triggered, this, [this, n] { runCommand(n); });
        return a;
    };
    filtro = makeAction("filtro", "F7");

    // The page control's pop-up: "Menu" puts the focus on the navigator.
    page_menu = new QAction(QStringLiteral("Menu"), PageControl1);
    page_menu->setObjectName(QStringLiteral("page_menu"));
    page_menu->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab));
    page_menu->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    PageControl1->addAction(page_menu);
    PageControl1->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(page_menu, &QAction::triggered, this, [this] {
        if (supertree->isVisible())
            supertree->setFocus(Qt::ShortcutFocusReason);
    });
    salva_prg = makeAction("salva_prg", "");
    abilitatablerep = makeAction("abilitatablerep", "");
    disabilitatablerep = makeAction("disabilitatablerep", "");
    // Run by the program reader and writer around their work; nothing to do.
    abilitaprgtab = makeAction("abilitaprgtab", "");
    disabilitaprgtab = makeAction("disabilitaprgtab", "");
}

// --- pages ------------------------------------------------------------------

void Tf_work::showPage(QWidget *page)
{
    if (!page)
        return;
    if (page->parentWidget() == PageControl2) {
        PageControl2->setCurrentWidget(page);
        PageControl1->setCurrentWidget(ts_programmi);
    } else {
        PageControl1->setCurrentWidget(page);
    }
    PageControl1->show();
    HeaderControl1->setTitle(pageCaption(page));
    Q_EMIT pageShown(page);
}

QWidget *Tf_work::currentPage() const { return PageControl1->currentWidget(); }

QString Tf_work::pageCaption(const QWidget *page) const
{
    return page ? page->windowTitle() : QString();
}

QList<QWidget *> Tf_work::pages() const
{
    QList<QWidget *> l;
    for (QStackedWidget *pc : {PageControl1, PageControl2})
        for (int i = 0; i < pc->count(); ++i)
            l << pc->widget(i);
    return l;
}

// --- frame state ----------------------------------------------------------------

void Tf_work::applyMenuStates()
{
    const QHash<QString, bool> states = menuEnabledStates(frame);
    for (auto it = states.cbegin(); it != states.cend(); ++it)
        if (QAction *a = menuActions.value(it.key()))
            a->setEnabled(it.value());
}

void Tf_work::setProjectOpen(bool open)
{
    frame.projectOpen = open;
    if (open)
        frame.projectWasOpened = true;
    applyMenuStates();
}

void Tf_work::setProgramLoaded(bool loaded)
{
    frame.programLoaded = loaded;
    applyMenuStates();
}

void Tf_work::setRecordCommandsEnabled(bool on)
{
    frame.recordCommands = on;
    applyMenuStates();
}

void Tf_work::setCheckoutCommands(bool objectShown, bool isEditable, bool isCheckedOut)
{
    frame.objectShown = objectShown;
    frame.editable = isEditable;
    frame.checkedOut = isCheckedOut;
    applyMenuStates();
}

void Tf_work::setProjectFrameVisible(bool visible)
{
    PageControl1->setVisible(visible);
    HeaderControl1->setVisible(visible);
    // The splitter's handle goes with the tree: a hidden child hides it.
    supertree->setVisible(visible);
}

bool Tf_work::navigatorVisible() const { return !supertree->isHidden(); }

// --- show step, status bar ---------------------------------------------------------

void Tf_work::showStep()
{
    if (shown)
        return;
    shown = true;
    version_major = 3;
    version_minor = 0;
    version_build = 0;
    tool_version = QString::number(version_major) + QLatin1Char('.') + QString::number(version_minor);
    // Pages are switched by code only: a stacked widget has no tabs to hide.
    PageControl1->setCurrentWidget(ts_openapp);
    PageControl1->hide();
    supertree->hide();
    HeaderControl1->hide();
    if (QAction *a = menuActions.value(QStringLiteral("chiusuraprogetto")))
        a->setEnabled(false);
    StatusBar1->setPanelText(0, QString());
    StatusBar1->setPanelText(1, QString());
    StatusBar1->setPanelText(2, QStringLiteral("|   Developer: ") + e_user->text());
    resizeStatusPanels();
}

void Tf_work::resizeStatusPanels() { StatusBar1->relayoutPanels(); }

void Tf_work::showEvent(QShowEvent *e)
{
    showStep();
    QMainWindow::showEvent(e);
}

void Tf_work::closeEvent(QCloseEvent *e)
{
    // The saves offered at close never cancel it.
    runCommand(QStringLiteral("closing"));
    QMainWindow::closeEvent(e);
}

void Tf_work::onHeaderStateClicked()
{
    HeaderControl1->setCheckState(QString(), CheckImage::None);
    showCheckedObjects();
    HeaderControl1->setTitle(QStringLiteral("Checked objects"));
}

} // namespace kv
