/*
 * Runs the team commands check-out, check-in and un-check for the object on the main window's
 * current page. shownUnit gives the row that knows the object's files, reader and writer; the
 * files are then copied between state.shared_dir and state.private_dir, with CVS batches or Git
 * run through runTeamProgram where they are switched on. state.editable tells whether the
 * developer may change the object: whocheck sets it from a scan of the shared folder, and the
 * commands test and update it. refresh_bottoni_check brings header and buttons back in line after
 * a command has changed the files.
 */
#include "workbench/checkout_commands.h"

#include "workbench/config_file.h"
#include "workbench/cvs_info_dialog.h"
#include "workbench/frame_widgets.h"
#include "workbench/main_window.h"
#include "workbench/project_state.h"
#include "workbench/save_commands.h"
#include "tools/program_checker.h"

#include "platform/file_util.h"
#include "platform/ini_file.h"
#include "platform/prompter.h"
#include "repository/app/project.h"
#include "repository/load_save/program_io.h"
#include "repository/tables/dm_form.h"
#include "repository/text/script_cache.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTreeWidget>

namespace kv {

namespace {

// Qt stacks override cursors, so each set needs its own restore. The destructor does it on early
// returns and exceptions too.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

// The command as the developer would type it, for messages.
QString commandLine(const QString &program, const QStringList &arguments)
{
    // Arguments with a space and empty ones are quoted: program p with the arguments add, my file
    // and an empty one reads p add "my file" "". The text is for messages only; processes get the
    // argument list itself.
    QStringList parts{program};
    for (const QString &a : arguments)
        parts << (a.contains(QLatin1Char(' ')) || a.isEmpty() ? QLatin1Char('"') + a + QLatin1Char('"') : a);
    return parts.join(QLatin1Char(' '));
}

// Why a run failed, with what the program wrote.
QString failureText(const QString &command, const ProcessResult &r)
{
    QString why;
    // The first two states have no exit code, so errorText gives the reason. The refusal made by
    // runTeamProgram reads "cannot be started: another team command is running".
    switch (r.status) {
    case ProcessResult::Status::NotRun:
    case ProcessResult::Status::FailedToStart:
        why = QStringLiteral("cannot be started: ") + r.errorText;
        break;
    case ProcessResult::Status::Crashed: why = QStringLiteral("ended abnormally"); break;
    case ProcessResult::Status::TimedOut: why = QStringLiteral("did not end in time"); break;
    case ProcessResult::Status::Finished: why = QStringLiteral("ended with exit code %1").arg(r.exitCode); break;
    }
    QString text = command + QStringLiteral("\n") + why;
    if (!r.lines.isEmpty())
        text += QStringLiteral("\n") + r.output();
    return text;
}

} // namespace

TeamCommands::TeamCommands(Tf_work &work, Tdm_form &data, Project &project, ProjectState &st, SaveCommands &s)
    : w(work), dm(data), prj(project), state(st), saves(s)
{
    // The handlers capture this, so they must not outlive the object; the destructor replaces each
    // with an empty one.
    w.setCommand(Command::refresh_bottoni_check, [this] { refresh_bottoni_check(); });
    w.setCommand(Command::refresh_checked, [this] { refresh_checked(); });
    w.setCommand(Command::check_out, [this] { check_out(); });
    w.setCommand(Command::check_in, [this] { check_in(); });
    w.setCommand(Command::un_check, [this] { un_check(); });
}

TeamCommands::~TeamCommands()
{
    for (Command c : {Command::refresh_bottoni_check, Command::refresh_checked, Command::check_out,
                      Command::check_in, Command::un_check})
        w.setCommand(c, {});
}

Tf_CVSInfo &TeamCommands::commentBox()
{
    // Made at the first request and used again later. The main window is its parent and so its
    // owner.
    if (!box) {
        box = new Tf_CVSInfo(&w);
        box->setWindowModality(Qt::ApplicationModal);
    }
    return *box;
}

// --- holders and state --------------------------------------------------------------

bool TeamCommands::mycheck(const QString &fileName) { return state.mycheck(fileName); }

// Looks up who holds a file by scanning the shared folder again; empty means nobody. It is more
// than a query: checked, state.checked_out and state.editable are all overwritten, so a caller
// that needs the former editable has to read it first.
QString TeamCommands::whocheck(const QString &fileName)
{
    state.checked_out = false;
    checked = scanCheckedObjects(state.shared_dir);
    const QString holder = holderOf(checked, fileName);
    state.checked_out = !holder.isEmpty();
    state.editable = isDeveloper(holder, state.developer_name);
    return holder;
}

const SaveUnitRow *TeamCommands::shownUnit() const { return saves.unitOfPage(w.currentPage()); }

QString TeamCommands::programOf(const SaveUnitRow &row) const
{
    return row.unit == SaveUnit::Program ? prj.programs().loadedProgram() : QString();
}

QStringList TeamCommands::programCache(const SaveUnitRow &row, const QString &program) const
{
    // Lists the cache files of one program, and nothing for other units, for no loaded program or
    // for the view models' program.
    QStringList files;
    if (row.unit != SaveUnit::Program || program.isEmpty() || program == viewModelsProgramName())
        return files;
    for (const QString &f : programCacheFolderFiles())
        files << kCacheFolderName + program + QLatin1Char('/') + f;
    return files;
}

// Gives the name only for the view models' program. The empty string returned otherwise equals no
// real file name, so callers compare without a further test.
QString TeamCommands::placeholderOf(const SaveUnitRow &row, const QString &program) const
{
    return row.unit == SaveUnit::Program && program == viewModelsProgramName() ? program + QStringLiteral(".prf")
                                                                                : QString();
}

void TeamCommands::refresh_bottoni_check()
{
    const SaveUnitRow *row = shownUnit();
    QString file;
    // Pages without an object (the application properties, the program
    // list, pages of no unit) clear the state.
    if (row && row->allowEdits) {
        // The first file stands for the whole object when its holder is looked up. An empty list
        // gives "" and ends in the cleared state below.
        file = row->checkoutFiles(QString()).value(0);
        if (!file.isEmpty()) {
            // A program's holder was looked up when it was loaded.
            row->allowEdits(row->unit == SaveUnit::Program ? state.editable : mycheck(file));
        }
    }
    if (file.isEmpty()) {
        w.HeaderControl1()->setCheckState(QString(), CheckImage::None);
        w.setCheckoutCommands(false, false, false);
        return;
    }
    // whocheck comes after allowEdits because it overwrites state.editable, which the program's
    // case above still reads as it was set on loading.
    const CheckState s = checkStateFor(whocheck(file), state.developer_name);
    w.HeaderControl1()->setCheckState(s.text, CheckImage(s.image));
    w.setCheckoutCommands(true, s.editable, s.checkedOut);
}

void TeamCommands::refresh_checked()
{
    BusyCursor busy;
    // Refills the same list whocheck uses, so the window and the holder lookup work from one scan.
    checked = scanCheckedObjects(state.shared_dir);
    QTreeWidget *list = w.checked_list();
    list->clear();
    QList<QTreeWidgetItem *> items;
    items.reserve(qsizetype(checked.size()));
    for (const CheckedObject &r : checked)
        items << new QTreeWidgetItem(QStringList{r.object, r.user});
    list->addTopLevelItems(items);
    list->resizeColumnToContents(0);
}

// --- outside programs ----------------------------------------------------------------

bool TeamCommands::cvsOn() const
{
    // Without an ini file, or without the entry in it, CVS is off.
    return state.ini_file
           && state.ini_file->readBool(QString::fromLatin1(cfg::kEnv), QString::fromLatin1(cfg::kCvsVersioning), false);
}

QString TeamCommands::batchPath(const char *name) const { return state.exe_dir + QString::fromLatin1(name); }

ProcessResult TeamCommands::runTeamProgram(const QString &program, const QStringList &arguments, bool batch)
{
    ProcessResult r;
    // A second command started while one is running is refused at once, not queued. The caller
    // sees it as an ordinary failed start and reports it like one.
    if (running) {
        r.status = ProcessResult::Status::FailedToStart;
        r.errorText = QStringLiteral("another team command is running");
        return r;
    }
    running = true;
    // Clears the flag on every way out, an exception included; otherwise one failed run would
    // block all later ones. busy is declared after it, so the cursor is restored first.
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{running};
    BusyCursor busy;
    return batch ? runBatch(program, arguments) : runProcess(program, arguments, QString(), -1);
}

bool TeamCommands::cvs_checkout(const QString &element)
{
    const QString bat = batchPath("check-out.bat");
    const QStringList args = cvsCheckoutArguments(state.developer_name, state.shared_dir, element);
    const ProcessResult r = runTeamProgram(bat, args, true);
    if (!r.ok())
        prompter().error(failureText(commandLine(bat, args), r));
    return r.ok();
}

bool TeamCommands::cvs_checkin(const QString &element, const QString &commentFile)
{
    const QString bat = batchPath("check-in.bat");
    const QStringList args = cvsCheckinArguments(state.developer_name, state.shared_dir, element, commentFile);
    const ProcessResult r = runTeamProgram(bat, args, true);
    if (r.ok())
        return true;
    prompter().error(failureText(commandLine(bat, args), r));
    prompter().error(QString::fromLatin1(kCvsCheckinFailed) + QStringLiteral("\n") + element);
    return false;
}

// Stages the files, asks what is staged and commits, each step only after the one before
// succeeded. True also covers the case where there was nothing to commit.
bool TeamCommands::gitCommit(const QStringList &files, const QString &commentFile)
{
    const QString element = files.value(0);
    // Shows what the program reported and then which object was not checked in. It returns false
    // so that each step can leave with one return.
    const auto failed = [&](const QStringList &args, const ProcessResult &r) {
        const QString command = commandLine(gitProgram, args);
        prompter().error(failureText(command, r));
        prompter().error(QStringLiteral("Error from Git integration.\nBAT:\n") + command + QStringLiteral("\nCan't check-in ")
                         + element + QStringLiteral("."));
        return false;
    };
    const QStringList add = gitAddArguments(state.shared_dir, files);
    ProcessResult r = runTeamProgram(gitProgram, add, false);
    if (!r.ok())
        return failed(add, r);
    // Nothing staged (the object is as committed): nothing to commit.
    const QStringList staged = gitStagedArguments(state.shared_dir, files);
    r = runTeamProgram(gitProgram, staged, false);
    if (!r.ok())
        return failed(staged, r);
    // Git ends a commit without changes with an error code, so an unchanged object has to leave
    // here as a success.
    if (r.output().trimmed().isEmpty())
        return true;
    // The default is needed twice: for a missing ini file or entry here, and below for an entry
    // that is present but empty.
    const QString domain = state.ini_file ? state.ini_file->readString(QString::fromLatin1(cfg::kEnv),
                                                                       QString::fromLatin1(kGitMailDomain),
                                                                       QString::fromLatin1(kDefaultGitMailDomain))
                                          : QString::fromLatin1(kDefaultGitMailDomain);
    const QStringList commit = gitCommitArguments(state.shared_dir, commentFile,
                                                  gitAuthor(state.developer_name,
                                                            domain.isEmpty() ? QString::fromLatin1(kDefaultGitMailDomain)
                                                                             : domain),
                                                  files);
    r = runTeamProgram(gitProgram, commit, false);
    if (!r.ok())
        return failed(commit, r);
    return true;
}

// --- check-out, check-in, un-check ------------------------------------------------------

void TeamCommands::cancella_versioni(const QString &object)
{
    for (const QString &f : backupsOf(joinPath(state.private_dir, QStringLiteral("bak/")), object))
        QFile::remove(f);
}

void TeamCommands::dropBackups(const QStringList &files)
{
    QStringList objects;
    // Several files can belong to one object, so the names are gathered and made unique before the
    // backups are deleted. Cache files are left out.
    for (const QString &f : files)
        if (!isCacheFile(f))
            objects << objectNameOf(f);
    objects.removeDuplicates();
    for (const QString &o : objects)
        cancella_versioni(o);
}

void TeamCommands::check_out()
{
    const SaveUnitRow *row = shownUnit();
    if (!row || !row->allowEdits)
        return;
    const QString program = programOf(*row);
    const QStringList files = row->checkoutFiles(program);
    if (files.isEmpty())
        return;
    // Held by somebody meanwhile: nothing is copied.
    if (!whocheck(files.first()).isEmpty()) {
        refresh_bottoni_check();
        return;
    }
    // The program is read again from the working copy: whoever edits its
    // tables lets go now, while it is not yet held (nothing to save).
    if (row->unit == SaveUnit::Program)
        prj.programs().releaseTables();
    if (cvsOn()) {
        for (const QString &element : row->cvsElements(program)) {
            if (!cvs_checkout(element)) {
                prompter().error(QString::fromLatin1(kCvsCheckoutFailed));
                refresh_bottoni_check();
                return;
            }
        }
    }
    const FileStep step = checkoutFiles(state.shared_dir, state.private_dir, files);
    if (!step.ok()) {
        prompter().error(step.error);
        refresh_bottoni_check();
        return;
    }
    // The program's cache comes with it, whole: what a private cache folder
    // held before belongs to no working copy.
    const QStringList cache = programCache(*row, program);
    if (!cache.isEmpty()) {
        // The cache is an extra: neither a failed delete nor a failed copy stops the check-out,
        // whose real files are already in place.
        try {
            deleteFolder(joinPath(state.private_dir, kCacheFolderName + program + QLatin1Char('/')));
        } catch (const std::exception &) {
        }
        checkoutFiles(state.shared_dir, state.private_dir, cache);
    }
    // Edits are allowed before the reader runs, so that the object is writable while it is loaded.
    state.editable = true;
    row->allowEdits(true);
    row->reader();
    // Loading a program looks up its holder again, so the permission is taken once more from
    // state.editable and not assumed.
    if (row->unit == SaveUnit::Program)
        row->allowEdits(state.editable);
    refresh_bottoni_check();
}

// Copies the object to the shared folder, versions it and only then deletes the working copies. A
// false result leaves the working copies, their backups and state.editable as they were, so the
// check-in can be repeated.
bool TeamCommands::checkin(const SaveUnitRow &row, const QString &program, bool cvs, bool git,
                           const QString &commentFile)
{
    const QStringList files = row.checkoutFiles(program);
    const QString placeholder = placeholderOf(row, program);
    QStringList scripts, caches;
    for (const QString &f : files) {
        // The view models' placeholder declaration only marks a side as
        // one to load: the shared one stays as it is.
        if (f == placeholder && !findPathCaseInsensitive(state.shared_dir, f).isEmpty())
            continue;
        (isCacheFile(f) ? caches : scripts) << f;
    }
    const FileStep copied = copyIntoShared(state.private_dir, state.shared_dir, scripts);
    if (!copied.ok()) {
        prompter().error(copied.error);
        return false;
    }
    // Caches are made again whenever they are lost: a cache that cannot
    // be copied never fails the check-in.
    const QStringList programCacheFiles = programCache(row, program);
    copyCacheFiles(state.private_dir, state.shared_dir, caches + programCacheFiles);

    bool ok = true;
    if (cvs) {
        // CVS gets one check-in for each file, and a failure does not stop the others. Files
        // without a shared copy are passed over.
        for (const QString &f : files)
            if (f != placeholder && QFileInfo::exists(joinPath(state.shared_dir, f)) && !cvs_checkin(f, commentFile))
                ok = false;
    }
    // Git takes all files in one commit, so they succeed or fail together. It is also tried after
    // a CVS failure, and either failure keeps the working copies.
    if (git && !gitCommit(versionedFiles(files, placeholder), commentFile))
        ok = false;
    if (!ok)
        return false;

    // From here on the check-in counts as done. Copies that cannot be deleted are named in a
    // message but do not turn the result into a failure.
    const QStringList left = deleteWorkingCopies(state.private_dir, files + programCacheFiles);
    if (!left.isEmpty())
        prompter().error(QStringLiteral("Checked in, but these working copies could not be deleted:\n")
                         + left.join(QLatin1Char('\n')));
    dropBackups(scripts);
    state.editable = false;
    return true;
}

void TeamCommands::check_in()
{
    const SaveUnitRow *row = shownUnit();
    // Only an object the developer holds (a program page without a loaded
    // program has none).
    if (!row || !row->allowEdits || !state.editable || row->checkoutFiles(programOf(*row)).isEmpty())
        return;
    if (prompter().askOkCancel(QString::fromLatin1(kConfirmCheckin)) != Answer::Ok)
        return;
    const bool cvs = cvsOn();
    const bool git = state.git_mode;
    // Removes the temporary comment file on every return below. An empty path means that none was
    // written.
    struct CommentFile {
        QString path;
        ~CommentFile()
        {
            if (!path.isEmpty())
                QFile::remove(path);
        }
    } comment;
    if (cvs || git) {
        state.checkin_comment.clear();
        QString text;
        bool given = false;
        // A hook that is set takes the place of the comment dialog. Either way a refused comment
        // ends the command before anything is written or copied.
        if (askComment) {
            given = askComment(git, text);
        } else {
            given = commentBox().execute(git);
            text = commentBox().checkinComment();
        }
        if (!given)
            return;
        state.checkin_comment = text;
        const QString temp = state.temp_dir.isEmpty() ? privateTempDir() : state.temp_dir;
        comment.path = writeCommentFile(temp, state.developer_name, state.checkin_comment);
    }
    const QString program = programOf(*row);
    if (beforeCheckin)
        beforeCheckin();
    // Programs are checked before they are written. Errors do not forbid the check-in: a Yes goes
    // on, and any other answer leaves the object checked out and unsaved.
    if (row->unit == SaveUnit::Program && check) {
        check->check_globale();
        if (check->errors_found()) {
            check->showModal();
            if (prompter().askYesNo(QString::fromLatin1(kCheckinAnyway)) != Answer::Yes)
                return;
        }
    }
    // A writer that fails stops here with the unit still modified.
    row->writer();
    // modified is cleared only on success, so a failed check-in leaves the unit marked as changed.
    if (checkin(*row, program, cvs, git, comment.path))
        *row->modified = false;
    refresh_bottoni_check();
}

void TeamCommands::un_check()
{
    const SaveUnitRow *row = shownUnit();
    // The row is tested only further down, so both lookups have to allow for a page without one.
    const QString program = row ? programOf(*row) : QString();
    const QStringList files = row ? row->checkoutFiles(program) : QStringList();
    if (!row || !row->allowEdits || !state.editable || files.isEmpty())
        return;
    if (prompter().askOkCancel(QString::fromLatin1(kConfirmUncheck)) != Answer::Ok)
        return;
    // The only copy is never deleted.
    const FileStep present = sharedCopiesPresent(state.shared_dir, versionedFiles(files, placeholderOf(*row, program)));
    if (!present.ok()) {
        prompter().error(present.error);
        return;
    }
    const QStringList left = deleteWorkingCopies(state.private_dir, files + programCache(*row, program));
    if (!left.isEmpty())
        prompter().error(QStringLiteral("These working copies could not be deleted:\n") + left.join(QLatin1Char('\n')));
    dropBackups(files);
    state.editable = false;
    // Read again from the shared folder, writable while it is read.
    row->allowEdits(true);
    // The shared content takes the place of what was edited, so modified is cleared after the read
    // and not before.
    row->reader();
    *row->modified = false;
    // Sets the edit permission again, from state.editable for a program and from mycheck for other
    // units, which ends the write access given for the reader.
    refresh_bottoni_check();
}

} // namespace kv
