/*
 * Readies the configuration before the developer name can be entered, then hands control to the
 * main window. The first show runs prepare, which finds or creates the configuration file, opens
 * it into the shared project state and fills this box and the main window's fields from it. Start
 * then checks the name, copies it to the main window, shows that window and runs the session's
 * login completion, and the box closes as accepted only if the completion does not throw. The path
 * lookup reads userFolder and folderWritable, so replacements for them must be set before the
 * first show.
 */
#include "workbench/login_box.h"

#include "workbench/config_file.h"
#include "workbench/frame_widgets.h"
#include "workbench/main_window.h"
#include "workbench/project_session.h"
#include "workbench/project_state.h"

#include "platform/file_util.h"
#include "platform/ini_file.h"
#include "platform/prompter.h"
#include "platform/text.h"

#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <exception>

namespace kv {

Tf_login::Tf_login(Tf_work &work, ProjectSession &session, const QString &exePath, const QStringList &args,
                   const QString &systemTemp, QWidget *parent)
    : QDialog(parent), work(work), session(session), exePath(exePath), args(args), systemTemp(systemTemp)
{
    setObjectName(QStringLiteral("f_login"));
    setWindowTitle(QStringLiteral("Login"));
    setModal(true);

    auto *top = new QHBoxLayout(this);
    picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("picture"));
    picture->setPixmap(programPicture(96));
    picture->setAlignment(Qt::AlignTop);
    top->addWidget(picture);

    auto *right = new QVBoxLayout;
    auto *title = new QLabel(QStringLiteral("Kelvo Modrin"), this);
    QFont f = title->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.4);
    title->setFont(f);
    right->addWidget(title);
    auto *form = new QFormLayout;
    e_user = new QLineEdit(this);
    e_user->setObjectName(QStringLiteral("e_user"));
    e_user->setMinimumWidth(200);
    form->addRow(QStringLiteral("&Developer:"), e_user);
    right->addLayout(form);
    right->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    b_start = new QPushButton(QStringLiteral("&Start"), this);
    b_start->setObjectName(QStringLiteral("b_start"));
    b_start->setDefault(true);
    b_start->setAutoDefault(true);
    buttons->addWidget(b_start);
    right->addLayout(buttons);
    top->addLayout(right, 1);

    userFolder = userConfigFolder();
    folderWritable = folderIsWritable;

    connect(b_start, &QPushButton::clicked, this, &Tf_login::start);
}

// Runs on each show, but only the first one does the preparation. Centring subtracts the box's own
// centre from the screen's: on a free area of 1920 by 1040 at the origin, a box of 400 by 200 gets
// 959-199 and 519-99, so its corner goes to 760,420.
void Tf_login::showEvent(QShowEvent *e)
{
    prepare();
    // The main window is still hidden: centre the box on the screen.
    if (const QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());
    QDialog::showEvent(e);
    e_user->setFocus();
    e_user->selectAll();
}

void Tf_login::prepare()
{
    if (prepareDone)
        return;
    // Set before the work starts, so a show that arrives while one of the messages below is open
    // does not run the steps again.
    prepareDone = true;

    const ConfigLocation where = locateConfigFile(exePath, args, userFolder);
    configFile = where.path;
    if (!where.exists) {
        // A new file goes beside the executable when that folder can be
        // written, else into the user's configuration folder; a failed write
        // beside the executable also falls back there.
        const bool exeWritable = folderWritable && folderWritable(folderOf(exePath));
        configFile = newConfigPath(exePath, userFolder, exeWritable);
        QString err;
        bool ok = writeConfigTemplate(configFile, &err);
        // A second attempt makes sense only if the first one was beside the executable. If it
        // fails too, configFile keeps the first path and the message shows the first error, held
        // in err.
        if (!ok && exeWritable && !userFolder.isEmpty()) {
            const QString other = newConfigPath(exePath, userFolder, false);
            QString err2;
            if (writeConfigTemplate(other, &err2)) {
                configFile = other;
                ok = true;
            }
        }
        if (ok) {
            created = true;
            if (configFile == iniNameOfExecutable(exePath))
                prompter().inform(QString::fromLatin1(kNewConfigMessage));
            else
                prompter().inform(QString::fromLatin1(kNewUserConfigMessage)
                                      .arg(QDir::toNativeSeparators(configFile)));
        } else {
            prompter().error(err);
        }
    }

    ProjectState &state = session.state();
    // Created even when no file could be written, so the reads below go through a valid object and
    // can fall back to their defaults.
    state.ini_file = std::make_unique<IniFile>(configFile);
    IniFile &ini = *state.ini_file;
    if (!ini.loadError().isEmpty())
        prompter().error(ini.loadError());
    const QString env = QString::fromLatin1(cfg::kEnv);

    // Lower case is applied to the built-in default as well as to a stored name.
    e_user->setText(ini.readString(env, QString::fromLatin1(cfg::kDefaultUser),
                                   QString::fromLatin1(kDefaultDeveloper))
                        .toLower());

    // A temporary folder already in the state is kept; an empty one after resolving means failure,
    // which is reported without stopping the box.
    if (state.temp_dir.isEmpty()) {
        const QString stored = ini.readString(env, QString::fromLatin1(cfg::kTempDir));
        state.temp_dir = resolveTempDir(stored, systemTemp);
        if (state.temp_dir.isEmpty())
            prompter().error(QStringLiteral("Cannot create a private temporary folder in \"%1\".")
                                 .arg(systemTemp));
    }

    const QString forms = QString::fromLatin1(cfg::kForms);
    work.e_res_x()->setText(ini.readString(forms, QString::fromLatin1(cfg::kResolutionX),
                                         QString::fromLatin1(kDefaultResolutionX)));
    work.e_res_y()->setText(ini.readString(forms, QString::fromLatin1(cfg::kResolutionY),
                                         QString::fromLatin1(kDefaultResolutionY)));
    started = false;
}

void Tf_login::start()
{
    // The name becomes the developer's private folder under the project:
    // an empty name would make it the shared folder itself, and a separator
    // or ".." would put it elsewhere.
    const QString name = e_user->text();
    // A name of blanks only counts as empty. The trimming serves this test alone: the name is
    // passed on as typed.
    if (trimBlanks(name).isEmpty() || !isSafeName(name)) {
        prompter().error(QString::fromLatin1(kBadDeveloperMessage));
        e_user->setFocus();
        e_user->selectAll();
        return;
    }
    // Must precede show: the main window's first show copies this edit into the "Developer" panel
    // of the status bar.
    work.e_user()->setText(name);
    // Stays true when the completion throws, so it tells that Start got past the name check, not
    // that the login succeeded.
    started = true;
    work.show();
    try {
        session.loginCompletion();
    } catch (const std::exception &e) {
        // The box stays open; Start may be pressed again.
        prompter().error(QString::fromUtf8(e.what()));
        return;
    }
    accept();
}

} // namespace kv
