// The main window: header bar, project tree, the page control whose pages
// the editors fill, the status bar, the record navigator shared by all grids,
// and the main menu with the common keys. The project's folders and the
// check-out state are in ProjectState (project_state.h), not here.
//
// The editors of the pages and the project commands are separate pieces;
// they reach the frame's controls through its accessors, install their
// handlers for the commands with setCommand (by Command), and their object
// creation through setObjectCommands.
#pragma once

#include "workbench/commands.h"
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

class Table;
class Tdm_form;
class DataGrid;
class TableModel;
class HeaderBar;
class StatusPanels;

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

    // --- version (set by the show step) -------------------------------------
    int version_major() const { return versionMajor; }
    int version_minor() const { return versionMinor; }
    int version_build() const { return versionBuild; }
    QString tool_version() const { return toolVersion; }   // "3.0" after the show step

    // --- controls ----------------------------------------------------------
    QLineEdit *e_user() const { return ui.e_user; }       // developer name (on the hidden "Login" page)
    QLineEdit *e_res_x() const { return ui.e_res_x; }     // design area width
    QLineEdit *e_res_y() const { return ui.e_res_y; }     // design area height
    QPushButton *b_login_ok() const { return ui.b_login_ok; }   // "&Ok": the login completion
    ProjectFileDialog &OpenDialog1() { return openDialog; }
    const ProjectFileDialog &OpenDialog1() const { return openDialog; }
    HeaderBar *HeaderControl1() const { return ui.HeaderControl1; }
    QTreeWidget *supertree() const { return ui.supertree; }
    QSplitter *splitter() const { return ui.splitter; }
    QStackedWidget *PageControl1() const { return ui.PageControl1; }
    QStackedWidget *PageControl2() const { return ui.PageControl2; }
    StatusPanels *StatusBar1() const { return ui.StatusBar1; }
    RecordNavigator *dbnav() const { return ui.dbnav; }
    // The progress panel of a project open (hidden otherwise).
    QLabel *LogPanel() const { return ui.LogPanel; }

    // Pages of PageControl1.
    QWidget *ts_applicazione() const { return ui.ts_applicazione; }
    QWidget *ts_database() const { return ui.ts_database; }
    QWidget *ts_tabelle() const { return ui.ts_tabelle; }
    QWidget *ts_models() const { return ui.ts_models; }
    QWidget *ts_appvars() const { return ui.ts_appvars; }
    QWidget *ts_programmi() const { return ui.ts_programmi; }
    QWidget *ts_menu() const { return ui.ts_menu; }
    QWidget *ts_cvs() const { return ui.ts_cvs; }
    QWidget *ts_openapp() const { return ui.ts_openapp; }
    QWidget *ts_programs() const { return ui.ts_programs; }
    QWidget *ts_running() const { return ui.ts_running; }
    QWidget *ts_login() const { return ui.ts_login; }
    // Pages of PageControl2 (inside "Program").
    QWidget *ts_taskprop() const { return ui.ts_taskprop; }
    QWidget *ts_main() const { return ui.ts_main; }
    QWidget *ts_azioni() const { return ui.ts_azioni; }
    QWidget *ts_espressioni() const { return ui.ts_espressioni; }
    QWidget *ts_form() const { return ui.ts_form; }
    QWidget *ts_prg_prop() const { return ui.ts_prg_prop; }
    QWidget *ts_variabili_prg() const { return ui.ts_variabili_prg; }
    QWidget *ts_parametri() const { return ui.ts_parametri; }
    QWidget *ts_report() const { return ui.ts_report; }
    QWidget *ts_io() const { return ui.ts_io; }

    // "Application properties" page: edits of the single application row.
    QLineEdit *db_titolo() const { return ui.db_titolo; }
    QLineEdit *db_q7_alias() const { return ui.db_q7_alias; }
    QLineEdit *db_default_menu() const { return ui.db_default_menu; }
    QLineEdit *db_reqprg() const { return ui.db_reqprg; }
    QLineEdit *db_startprg() const { return ui.db_startprg; }
    QComboBox *db_validate() const { return ui.db_validate; }
    QGroupBox *gb_repository_files() const { return ui.gb_repository_files; }   // hidden
    QLineEdit *db_dbs() const { return ui.db_dbs; }
    QLineEdit *db_tables() const { return ui.db_tables; }
    QLineEdit *db_models() const { return ui.db_models; }
    QLineEdit *db_menus() const { return ui.db_menus; }
    QLineEdit *db_appvars() const { return ui.db_appvars; }
    QLineEdit *db_views() const { return ui.db_views; }
    QPushButton *b_publish() const { return ui.b_publish; }

    // "Recent projects" page.
    QTreeWidget *list_recent() const { return ui.list_recent; }
    QPushButton *b_open_recent() const { return ui.b_open_recent; }
    QAction *recent_select() const { return ui.recent_select; }   // "&Select" (Enter)
    QAction *recent_remove() const { return ui.recent_remove; }   // "&Remove"
    // "CVS" page.
    QTreeWidget *checked_list() const { return ui.checked_list; }
    QPushButton *b_refresh_checked() const { return ui.b_refresh_checked; }
    // "Programs" page.
    QWidget *programs_grid_host() const { return ui.programs_grid_host; }
    DataGrid *dbgrid_programs() const { return ui.dbgrid_programs; }   // elenco_prg, once the repository is set
    TableModel *ds_elenco_prg() const { return ui.ds_elenco_prg; }
    QAction *programs_select() const { return ui.programs_select; }   // "Select" (Enter): load the program
    QPushButton *b_refresh_programs() const { return ui.b_refresh_programs; }

    // The column last focused in the tables grid (its field name): the
    // tables zoom and the find dialog read it.
    QString find_field;

    // The action of a menu item, or of a command outside the menu (filtro,
    // salva_prg, abilitatablerep, ...); nullptr for a command without one.
    QAction *menuAction(Command command) const { return actions.value(command); }
    // The page control's pop-up item "Menu" (Ctrl+Tab).
    QAction *page_menu() const { return ui.page_menu; }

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
    // Asked before the window closes (the form designer's save); false keeps
    // the window open.
    std::function<bool()> beforeClose;
    // Check-out state of the object shown; without an object the CVS
    // commands are off.
    void setCheckoutCommands(bool objectShown, bool editable, bool checkedOut);
    // Shows the project frame (page control, header, navigator and splitter)
    // or hides it again.
    void setProjectFrameVisible(bool visible);
    bool navigatorVisible() const;

    // --- commands ------------------------------------------------------------
    // Installs the handler of a command; an empty function removes it. The
    // record commands, "&Open project" (the dialog, then apri_progetto) and
    // "Checked objects" are the window's own and need none.
    void setCommand(Command command, std::function<void()> handler);
    bool hasCommand(Command command) const;
    // Runs the handler of a command: errors are shown, a silent abort is
    // swallowed; a command without a handler does nothing.
    void run(Command command);
    // The same, false when the handler failed (the error shown) or aborted.
    bool tryRun(Command command);

    // The repository: its programs', views' and actions' tables are the
    // create targets, and its insert rules read insert_requested.
    void setRepository(Tdm_form *repository);
    Tdm_form *repository() const { return dm; }
    void setObjectCommands(ObjectCommands *commands) { objectCommands = commands; }
    void setCreateTargets(const CreateTargets &t) { createTargets = t; }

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
    // Shows the "CVS" page and rebuilds its list.
    void showCheckedObjects();
    // Status panels 0 and 1 empty, panel 2 the developer of e_user, then
    // the resize step (as the show step leaves them).
    void clearStatusPanels();
    // The resize step of the status panels.
    void resizeStatusPanels();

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
    void onMenuItem(Command command);
    void onHeaderStateClicked();
    bool focusInTree() const;

    struct Widgets {
        QLineEdit *e_user = nullptr, *e_res_x = nullptr, *e_res_y = nullptr;
        QPushButton *b_login_ok = nullptr;
        HeaderBar *HeaderControl1 = nullptr;
        QTreeWidget *supertree = nullptr;
        QSplitter *splitter = nullptr;
        QStackedWidget *PageControl1 = nullptr;
        QStackedWidget *PageControl2 = nullptr;
        StatusPanels *StatusBar1 = nullptr;
        RecordNavigator *dbnav = nullptr;
        QLabel *LogPanel = nullptr;
        QWidget *ts_applicazione = nullptr, *ts_database = nullptr, *ts_tabelle = nullptr,
                *ts_models = nullptr, *ts_appvars = nullptr, *ts_programmi = nullptr,
                *ts_menu = nullptr, *ts_cvs = nullptr, *ts_openapp = nullptr,
                *ts_programs = nullptr, *ts_running = nullptr, *ts_login = nullptr;
        QWidget *ts_taskprop = nullptr, *ts_main = nullptr, *ts_azioni = nullptr,
                *ts_espressioni = nullptr, *ts_form = nullptr, *ts_prg_prop = nullptr,
                *ts_variabili_prg = nullptr, *ts_parametri = nullptr, *ts_report = nullptr,
                *ts_io = nullptr;
        QLineEdit *db_titolo = nullptr, *db_q7_alias = nullptr, *db_default_menu = nullptr,
                  *db_reqprg = nullptr, *db_startprg = nullptr;
        QComboBox *db_validate = nullptr;
        QGroupBox *gb_repository_files = nullptr;
        QLineEdit *db_dbs = nullptr, *db_tables = nullptr, *db_models = nullptr,
                  *db_menus = nullptr, *db_appvars = nullptr, *db_views = nullptr;
        QPushButton *b_publish = nullptr;
        QTreeWidget *list_recent = nullptr;
        QPushButton *b_open_recent = nullptr;
        QAction *recent_select = nullptr, *recent_remove = nullptr;
        QTreeWidget *checked_list = nullptr;
        QPushButton *b_refresh_checked = nullptr;
        QWidget *programs_grid_host = nullptr;
        DataGrid *dbgrid_programs = nullptr;
        TableModel *ds_elenco_prg = nullptr;
        QAction *programs_select = nullptr;
        QPushButton *b_refresh_programs = nullptr;
        QAction *page_menu = nullptr;
    };

    Widgets ui;
    ProjectFileDialog openDialog;
    QHash<Command, QAction *> actions;
    int versionMajor = 0, versionMinor = 0, versionBuild = 0;
    QString toolVersion;
    FrameState frame;
    bool shown = false;
    QHash<Command, std::function<void()>> handlers;
    QHash<QObject *, QPointer<Table>> navigatorBindings;
    ObjectCommands *objectCommands = nullptr;
    Tdm_form *dm = nullptr;
    CreateTargets createTargets;
};

} // namespace kv
