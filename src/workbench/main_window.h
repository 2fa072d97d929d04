// The main window: header bar, project tree, the page control whose pages
// the editors fill, the status bar, the record navigator shared by all grids,
// the main menu with the common keys, and the public fields that hold the
// project's folders and the check-out state.
//
// The editors of the pages and the project commands are separate pieces;
// they reach the frame through its public fields and install their handlers
// for the menu commands with setCommandHandler (by the action's name), and
// their object creation through setObjectCommands.
#pragma once

#include "workbench/main_menu.h"
#include "workbench/record_navigator.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QComboBox;
class QGroupBox;

namespace kv {

class IniFile;
class Table;
class Tdm_form;
class DataGrid;
class TableModel;
class HeaderBar;
class StatusPanels;
struct CompletionLists;

// The file dialog of the project open: the last chosen file is kept in
// fileName, which the application reader reads.
struct ProjectFileDialog {
    QString fileName;
    QString filter = QStringLiteral("q7 Project (*.q7p *.php)");
    QString defaultSuffix = QStringLiteral("q7p");
    // Shows the dialog; true when a file was chosen (fileName then holds it).
    bool execute(QWidget *parent);
};

class Tf_work : public QMainWindow {
    Q_OBJECT
public:
    explicit Tf_work(QWidget *parent = nullptr);
    ~Tf_work() override;

    // --- public fields ---------------------------------------------------
    std::unique_ptr<IniFile> ini_file;   // the configuration file, from the login on
    int version_major = 0, version_minor = 0, version_build = 0;
    QString tool_version;                // "3.0" after the show step
    QString home_dir;                    // folders end with "/"
    QString shared_dir;
    QString private_dir;
    QString temp_dir;
    QString developer_name;
    QString project_name;                // empty while no project is open
    bool git_mode = false;
    bool editable = false;
    bool checked_out = false;
    QString checkin_comment;
    bool insert_requested = false;
    QTreeWidgetItem *programs_node = nullptr;
    QTreeWidgetItem *program_node = nullptr;
    QTreeWidgetItem *actions_node = nullptr;
    QTreeWidgetItem *all_actions_node = nullptr;
    QTreeWidgetItem *current_node = nullptr;
    QTreeWidgetItem *new_node = nullptr;
    bool programs_loaded = false;
    // The executable's folder ("/" at the end): completion lists, runtime
    // lookup, templates beside the program.
    QString exe_dir;
    // The main script of the sample project, put on an empty recent list at
    // the login (empty: none).
    QString demo_project;

    // --- public controls ---------------------------------------------------
    QLineEdit *e_user = nullptr;     // developer name (on the hidden "Login" page)
    QLineEdit *e_res_x = nullptr;    // design area width
    QLineEdit *e_res_y = nullptr;    // design area height
    QPushButton *b_login_ok = nullptr;  // "&Ok": the login completion
    ProjectFileDialog OpenDialog1;
    HeaderBar *HeaderControl1 = nullptr;
    QTreeWidget *supertree = nullptr;
    QSplitter *splitter = nullptr;
    QStackedWidget *PageControl1 = nullptr;
    QStackedWidget *PageControl2 = nullptr;
    StatusPanels *StatusBar1 = nullptr;
    RecordNavigator *dbnav = nullptr;
    // The progress panel of a project open (hidden otherwise).
    QLabel *LogPanel = nullptr;

    // Pages of PageControl1.
    QWidget *ts_applicazione = nullptr, *ts_database = nullptr, *ts_tabelle = nullptr,
            *ts_models = nullptr, *ts_appvars = nullptr, *ts_programmi = nullptr,
            *ts_menu = nullptr, *ts_cvs = nullptr, *ts_openapp = nullptr,
            *ts_programs = nullptr, *ts_running = nullptr, *ts_login = nullptr;
    // Pages of PageControl2 (inside "Program").
    QWidget *ts_taskprop = nullptr, *ts_main = nullptr, *ts_azioni = nullptr,
            *ts_espressioni = nullptr, *ts_form = nullptr, *ts_prg_prop = nullptr,
            *ts_variabili_prg = nullptr, *ts_parametri = nullptr, *ts_report = nullptr,
            *ts_io = nullptr;

    // "Application properties" page: edits of the single application row.
    QLineEdit *db_titolo = nullptr, *db_q7_alias = nullptr, *db_default_menu = nullptr,
              *db_reqprg = nullptr, *db_startprg = nullptr;
    QComboBox *db_validate = nullptr;
    QGroupBox *gb_repository_files = nullptr;   // hidden
    QLineEdit *db_dbs = nullptr, *db_tables = nullptr, *db_models = nullptr,
              *db_menus = nullptr, *db_appvars = nullptr, *db_views = nullptr;
    QPushButton *b_publish = nullptr;

    // "Recent projects" page.
    QTreeWidget *list_recent = nullptr;
    QPushButton *b_open_recent = nullptr;
    QAction *recent_select = nullptr;   // "&Select" (Enter)
    QAction *recent_remove = nullptr;   // "&Remove"
    // "CVS" page.
    QTreeWidget *checked_list = nullptr;
    QPushButton *b_refresh_checked = nullptr;
    // "Programs" page.
    QWidget *programs_grid_host = nullptr;   // holds the program list grid
    DataGrid *dbgrid_programs = nullptr;      // elenco_prg, once the repository is set
    TableModel *ds_elenco_prg = nullptr;
    QAction *programs_select = nullptr;       // "Select" (Enter): load the program
    QPushButton *b_refresh_programs = nullptr;

    // Menu items, by object name (see mainMenuItems()); the three record
    // items also by their own names. (delete_ is the item "delete".)
    QHash<QString, QAction *> menuActions;
    QAction *create = nullptr, *delete_ = nullptr, *cancel = nullptr, *edit_obj = nullptr;
    // Actions outside the menu.
    QAction *filtro = nullptr;               // F7
    QAction *page_menu = nullptr;            // "Menu" (Ctrl+Tab) of the page control
    QAction *salva_prg = nullptr;
    QAction *abilitatablerep = nullptr, *disabilitatablerep = nullptr;
    QAction *abilitaprgtab = nullptr, *disabilitaprgtab = nullptr;

    // --- pages -------------------------------------------------------------
    // Shows a page of either page control (a page of "Program" shows the
    // "Program" page too) and puts its caption in the header's title.
    void showPage(QWidget *page);
    QWidget *currentPage() const;            // of PageControl1
    QString pageCaption(const QWidget *page) const;
    // Every page of PageControl1 and PageControl2, by object name.
    QList<QWidget *> pages() const;

    // --- frame state ----------------------------------------------------------
    const FrameState &frameState() const { return frame; }
    void setProjectOpen(bool open);
    void setProgramLoaded(bool loaded);
    void setRecordCommandsEnabled(bool on);
    // Check-out state of the object shown; without an object the CVS
    // commands are off.
    void setCheckoutCommands(bool objectShown, bool editable, bool checkedOut);
    // Shows the project frame (page control, header, navigator and splitter)
    // or hides it again.
    void setProjectFrameVisible(bool visible);
    bool navigatorVisible() const;

    // --- commands ------------------------------------------------------------
    // Installs the handler of a command, by the name of its action or menu
    // item ("apri_progetto" is the project open that reads OpenDialog1,
    // "nuovoprogetto", "chiusuraprogetto", "check_prg", "cross_reference",
    // "get_tabdef", "check_out", "salva", "check_in", "un_check",
    // "refresh_checked", "refresh_programs", "select_program", "publish", "filtro", "salva_prg",
    // "preferences", "about", "closing" (run when the window is closed),
    // "exit"). An empty function removes it.
    void setCommandHandler(const QString &name, std::function<void()> handler);
    bool hasCommandHandler(const QString &name) const;
    // Runs the handler of name: errors are shown, a silent abort is swallowed.
    void runCommand(const QString &name);

    // The repository: its programs', views' and actions' tables are the
    // create targets, and its insert rules read insert_requested.
    void setRepository(Tdm_form *repository);
    Tdm_form *repository() const { return dm; }
    void setObjectCommands(ObjectCommands *commands) { objectCommands = commands; }
    void setCreateTargets(const CreateTargets &t) { createTargets = t; }
    void setCompletionLists(CompletionLists *lists) { completion = lists; }

    // A grid (or any data-aware control) points the record navigator at
    // table whenever it gets the focus.
    void bindToNavigator(QWidget *control, Table *table);

    // The three Edit items.
    void createRecord();          // F4
    void deleteRecord();          // F3
    void cancelRecord();          // F6

    // --- login and pages of the project life cycle ------------------------
    // Runs once, when the window is first shown.
    void showStep();
    bool showStepDone() const { return shown; }
    // The "&Ok" of the hidden "Login" page: completion lists, then the
    // "Recent projects" page. Throws FileError when a list is missing.
    void loginCompletion();
    // Fills and shows the "Recent projects" page.
    void openRecentPage();
    // Opens the project of the selected row of the recent list.
    void openSelectedRecent();
    // Removes the selected row from the recent list (the file keeps it until
    // the next project open rewrites the list).
    void removeSelectedRecent();
    // Shows the "CVS" page and rebuilds its list.
    void showCheckedObjects();
    // The resize step of the status panels.
    void resizeStatusPanels();

    // The runtime PHP script, or empty after telling the developer.
    QString getKelvoRuntime();

Q_SIGNALS:
    void pageShown(QWidget *page);

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPages();
    void buildApplicationPage();
    void buildRecentPage();
    void buildActions();
    void applyMenuStates();
    void onMenuItem(const QString &name);
    void onHeaderStateClicked();
    bool focusInTree() const;

    FrameState frame;
    bool shown = false;
    QHash<QString, std::function<void()>> handlers;
    QHash<QObject *, QPointer<Table>> navigatorBindings;
    ObjectCommands *objectCommands = nullptr;
    Tdm_form *dm = nullptr;
    CreateTargets createTargets;
    CompletionLists *completion = nullptr;
};

} // namespace kv
