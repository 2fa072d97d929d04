// Team development in the main window: who holds the object shown
// (mycheck, whocheck) and the header state and commands that follow
// (refresh_bottoni_check), the "CVS" page's checked objects list, and
// check-out (F11), check-in (F12) and un-check of the object shown, with
// the external CVS scripts beside the executable and git. The object's
// files, writer and reader come from the save-unit table (save_commands.h);
// the file steps and rules from team_rules.h.
#pragma once

#include "workbench/team_rules.h"

#include "platform/console_process.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kv {

class Project;
class ProgramChecker;
class SaveCommands;
class Tdm_form;
class Tf_CVSInfo;
class Tf_work;
struct ProjectState;
struct SaveUnitRow;

// The messages of team development.
inline const char *const kConfirmCheckin = "Confirm object check-in?";
inline const char *const kConfirmUncheck = "Confirm object un-check?";
inline const char *const kCheckinAnyway = "Do you want check-in the program anyway?";
inline const char *const kCvsCheckoutFailed = "Error from external CVS.\nCan't check-out element.";
inline const char *const kCvsCheckinFailed = "Error from external CVS.\nCan't check-in element.";
// The [Q7_ENV] key of the mail domain in git authors, and its default.
inline const char *const kGitMailDomain = "git_mail_domain";
inline const char *const kDefaultGitMailDomain = "localhost";

class TeamCommands : public QObject {
    Q_OBJECT
public:
    TeamCommands(Tf_work &work, Tdm_form &dm, Project &project, ProjectState &state, SaveCommands &saves);
    ~TeamCommands() override;

    // editable := the developer's private folder holds fileName.
    bool mycheck(const QString &fileName);
    // The developer holding fileName (empty: nobody); sets editable and
    // checked_out. The checked objects are scanned again.
    QString whocheck(const QString &fileName);
    // The state of the object shown: its tables writable or read-only, the
    // header's state section and the check-out commands.
    void refresh_bottoni_check();
    // The "CVS" page's list rebuilt from the developer folders.
    void refresh_checked();
    // The rows of the last scan.
    const std::vector<CheckedObject> &checkedObjects() const { return checked; }

    void check_out();
    void check_in();
    void un_check();

    // The checker a program check-in runs (none: skipped).
    void setChecker(ProgramChecker *checker) { check = checker; }
    // Runs before a check-in writes its object (the designer stores its
    // forms first).
    std::function<void()> beforeCheckin;
    // Asks for the check-in comment; the box unless replaced. True with
    // the comment, false on Cancel.
    std::function<bool(bool gitMode, QString &comment)> askComment;
    // The git program (a name found on PATH, or a path).
    QString gitProgram = QStringLiteral("git");

    Tf_CVSInfo &commentBox();

private:
    const SaveUnitRow *shownUnit() const;
    QString programOf(const SaveUnitRow &row) const;
    // The 17 files of the program's cache, as names in the two folders;
    // none for the view models.
    QStringList programCache(const SaveUnitRow &row, const QString &program) const;
    QString placeholderOf(const SaveUnitRow &row, const QString &program) const;
    bool cvsOn() const;
    QString batchPath(const char *name) const;
    bool cvs_checkout(const QString &element);
    bool cvs_checkin(const QString &element, const QString &commentFile);
    bool gitCommit(const QStringList &files, const QString &commentFile);
    bool checkin(const SaveUnitRow &row, const QString &program, bool cvs, bool git, const QString &commentFile);
    void cancella_versioni(const QString &object);
    // The backups of the objects whose scripts are among files.
    void dropBackups(const QStringList &files);
    // The run of one outside program; the window starts no second one meanwhile.
    ProcessResult runTeamProgram(const QString &program, const QStringList &arguments, bool batch);

    Tf_work &w;
    Tdm_form &dm;
    Project &prj;
    ProjectState &state;
    SaveCommands &saves;
    ProgramChecker *check = nullptr;
    Tf_CVSInfo *box = nullptr;
    std::vector<CheckedObject> checked;
    bool running = false;
};

} // namespace kv
