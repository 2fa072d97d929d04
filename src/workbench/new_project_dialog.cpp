/*
 * Sets up an empty application on disk from a name and a root directory typed into a form. The
 * button handler runs generate(), which checks the input, refuses to overwrite existing scripts,
 * makes the folders, then fills the in-memory tables and has the project's exporters turn them
 * into scripts. The order is binding: paths and script caches must be set before an exporter runs,
 * and a row must be posted before the export that writes it out. The handler closes the dialog
 * only when generate() returns true; an exception leaves it open.
 */
#include "workbench/new_project_dialog.h"

#include "workbench/config_file.h"
#include "workbench/main_window.h"
#include "workbench/project_state.h"

#include "platform/file_util.h"
#include "platform/prompter.h"
#include "platform/table.h"
#include "repository/app/app_scripts.h"
#include "repository/tables/dm_form.h"
#include "repository/app/project.h"
#include "repository/app/repo_scripts.h"
#include "repository/text/script_text.h"

#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace kv {

namespace {

// Hands the edit and the button back through the reference parameters, so building the row also
// sets the caller's member pointers. Qt parentage makes the row their owner.
QWidget *folderRow(QWidget *parent, QLineEdit *&edit, QPushButton *&button, const char *name)
{
    auto *row = new QWidget(parent);
    auto *l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    edit = new QLineEdit(row);
    edit->setObjectName(QString::fromLatin1(name));
    button = new QPushButton(QStringLiteral("..."), row);
    button->setFixedWidth(30);
    // The stretch of 1 gives the edit all the spare width; the button keeps its fixed 30 pixels.
    l->addWidget(edit, 1);
    l->addWidget(button);
    return row;
}

// Adds one complete record: append opens it, the pairs fill the columns by name, and post closes
// it. Columns missing from the list are left as append made them.
void appendRow(Table &t, const std::vector<std::pair<const char *, QVariant>> &values)
{
    t.append();
    for (const auto &[column, value] : values)
        t.setValue(QString::fromLatin1(column), value);
    t.post();
}

} // namespace

// The four objects are kept as references, so they must outlive the dialog.
Tf_nuovoprogetto::Tf_nuovoprogetto(Tf_work &work, ProjectState &state, Tdm_form &dm, Project &project,
                                   QWidget *parent)
    : QDialog(parent), work(work), state(state), dm(dm), project(project)
{
    setObjectName(QStringLiteral("f_nuovoprogetto"));
    setWindowTitle(QStringLiteral("New Project"));
    auto *v = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    e_appname = new QLineEdit(QStringLiteral("newproject"), this);
    e_appname->setObjectName(QStringLiteral("e_appname"));
    form->addRow(QStringLiteral("Application name"), e_appname);
    // This call sets e_rootdir and b_rootdir, and the next one the runtime pair. Both must come
    // before the connects below, which need the buttons to exist.
    form->addRow(QStringLiteral("Application Root Directory "), folderRow(this, e_rootdir, b_rootdir, "e_rootdir"));
    form->addRow(QStringLiteral("Kelvo runtime folder"), folderRow(this, e_runtime, b_runtime, "e_runtime"));
    v->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    b_generate = new QPushButton(QStringLiteral("&Generate"), this);
    b_generate->setObjectName(QStringLiteral("b_generate"));
    b_generate->setDefault(true);
    buttons->addWidget(b_generate);
    v->addLayout(buttons);
    // The height comes from the size hint, so this has to follow the filling of the layouts.
    resize(520, sizeHint().height());

    connect(b_rootdir, &QPushButton::clicked, this, [this] { chooseFolder(e_rootdir); });
    connect(b_runtime, &QPushButton::clicked, this, [this] { chooseFolder(e_runtime); });
    // Exceptions end here, since they must not travel through Qt's event loop. SilentAbort is
    // dropped without a message; other standard exceptions are shown.
    connect(b_generate, &QPushButton::clicked, this, [this] {
        try {
            if (generate())
                accept();
        } catch (const SilentAbort &) {
        } catch (const std::exception &e) {
            prompter().error(QString::fromUtf8(e.what()));
        }
    });
}

void Tf_nuovoprogetto::chooseFolder(QLineEdit *edit)
{
    // A cancelled chooser returns an empty string, and the path already typed then stays.
    const QString dir = QFileDialog::getExistingDirectory(this, QString(), edit->text());
    if (!dir.isEmpty())
        edit->setText(dir);
}

bool Tf_nuovoprogetto::generate()
{
    const QString name = e_appname->text();
    const QString root = e_rootdir->text();
    // The developer comes from the main window's user field, not from this dialog, so a bad value
    // there also causes the refusal below.
    const QString developer = work.e_user()->text();
    // The name becomes file names and the developer a folder: neither may
    // leave the project's folders.
    if (name.isEmpty() || root.isEmpty() || !isSafeName(name) || !isSafeName(developer)) {
        prompter().error(QString::fromLatin1(kNewProjectInputError));
        return false;
    }

    // The paths below are plain concatenations and rely on this slash: root "/srv/app" and name
    // "shop" give "/srv/app/htdocs/shop.php" and "/srv/app/shop.ini".
    const QString home = withTrailingSlash(root);
    // The writers would replace the scripts of an application already there
    // (its own, or the repository scripts the root's applications share)
    // with empty ones: refuse before anything is written.
    for (const QString &file : QStringList{home + QStringLiteral("htdocs/") + name + QStringLiteral(".php"),
                                home + name + QStringLiteral(".ini"), home + QStringLiteral("prgs/db_repository.inc"),
                                home + QStringLiteral("prgs/file_repository.inc"),
                                home + QStringLiteral("prgs/mod_repository.inc"),
                                home + QStringLiteral("prgs/var_repository.inc"),
                                home + QStringLiteral("prgs/menu_repository.inc"),
                                home + QStringLiteral("prgs/view_repository.inc")})
        if (QFileInfo::exists(file)) {
            // The two-argument arg() replaces both places in one pass, so a "%2" inside the name
            // is not taken for a placeholder.
            prompter().error(QString::fromLatin1(kNewProjectExistsError).arg(name, file));
            return false;
        }
    // With developer "anna" these are "/srv/app/prgs/" and "/srv/app/prgs/anna/". The private
    // folder lies inside the shared one, so the list below must make prgs/ first.
    const QString shared = home + QStringLiteral("prgs/");
    const QString priv = shared + developer + QLatin1Char('/');
    // The shared state changes only from here on; both refusals above leave it as it was.
    state.home_dir = home;
    state.shared_dir = shared;
    state.private_dir = priv;
    // One level each; a folder that cannot be made is skipped (the writers
    // then report the missing folder).
    for (const QString &folder : QStringList{home + QStringLiteral("htdocs/"), home + QStringLiteral("htdocs/css"),
                                  home + QStringLiteral("htdocs/img"), home + QStringLiteral("models"),
                                  home + QStringLiteral("prgs/"), priv})
        if (!QFileInfo(folder).isDir())
            QDir().mkdir(folder);

    state.project_name = name;
    // app_import further down reads the main script's path back from this dialog object.
    work.OpenDialog1().fileName = home + QStringLiteral("htdocs/") + name + QStringLiteral(".php");

    // Local storage.
    const QString temp = state.temp_dir.isEmpty() ? privateTempDir() : state.temp_dir;
    // The tables are set up before the first appendRow. A temp folder already held in the state is
    // preferred to a new private one.
    dm.createTables(temp, name, developer);

    // The script names match the six repository files checked for above; a change to one list must
    // be made in the other.
    appendRow(*dm.t_applicazione, {{"dbs", QStringLiteral("db_repository.inc")},
                                   {"menus", QStringLiteral("menu_repository.inc")},
                                   {"models", QStringLiteral("mod_repository.inc")},
                                   {"tables", QStringLiteral("file_repository.inc")},
                                   {"appvars", QStringLiteral("var_repository.inc")},
                                   {"views", QStringLiteral("view_repository.inc")},
                                   {"titolo", name},
                                   {"validate", 1},
                                   {"q7_alias", QStringLiteral("/kelvo")}});

    AppScripts &app = project.application();
    RepositoryScripts &repo = project.repository();
    app.homeDir = home;
    app.sharedDir = shared;
    app.projectName = name;
    app.conversion = nullptr;
    app.exitRequested = false;
    repo.setCaches(ScriptCaches(shared, priv));
    // Export comes first because the main script does not exist yet, as the check above made sure,
    // and the import reads it.
    app.app_export();
    app.app_import(work.OpenDialog1().fileName);

    // The writers below put their scripts into the shared folder.
    state.private_dir = shared;
    // The earlier caches pointed at the developer's folder and must be replaced before db_export.
    // The state keeps the shared folder as private_dir when generate() returns.
    repo.setCaches(ScriptCaches(shared, shared));

    appendRow(*dm.t_servers, {{"nomeserver", QStringLiteral("default")}, {"tiposerver", QStringLiteral("sqlite3")},
                              {"nomefisico", QString()}, {"utente", QString()}, {"password", QString()},
                              {"chunksize", 0}});
    // The server column repeats the nomeserver value of the row just posted, which ties the
    // database to that server. The two must stay equal.
    appendRow(*dm.t_databases, {{"nomedb", QStringLiteral("default")}, {"server", QStringLiteral("default")},
                                {"nomefisicodb", QString()}, {"owner", QString()}, {"asp", QStringLiteral("F")},
                                {"check_esist_tab", true}});
    repo.db_export();
    repo.tables_import();
    repo.tables_export();
    repo.models_import();
    repo.models_export();
    repo.appvars_export();

    appendRow(*dm.t_menu, {{"id", QStringLiteral("base")}, {"id_padre", QString()}, {"posizione", 0},
                           {"label", QStringLiteral("Base")}, {"tipo", QStringLiteral("M")},
                           {"valore", QString()}, {"icona", QString()}});
    repo.menu_export();

    // No table stands behind this script; its three lines are written directly.
    writeScriptFile(shared + QStringLiteral("view_repository.inc"),
                    {QStringLiteral("<?php"), QString(), QStringLiteral("?>")});
    // Reached only when no step threw. The true result makes the button handler accept the dialog.
    return true;
}

} // namespace kv
