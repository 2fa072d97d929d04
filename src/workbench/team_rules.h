// The decisions of team development, free of widgets: who holds an object
// (the developer folders inside the shared folder), the header state and
// commands that follow, the rules of the check-in comment, which backups
// belong to an object, the argument lists of the CVS scripts and of git,
// and the file steps of check-out, check-in and un-check over the two
// folders. The workbench's check-out commands (checkout_commands.h) call
// them; tests and the bench call them directly.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace kv {

// One row of the checked objects list: a script lying in a developer folder.
struct CheckedObject {
    QString object;   // file name
    QString user;     // name of the developer folder
};

// For each folder directly inside sharedDir, in sorted order, a row for
// each "*.prg" and "*.inc" file directly inside it (sorted within the folder).
std::vector<CheckedObject> scanCheckedObjects(const QString &sharedDir);
// The user of the first row whose object equals file ignoring case; empty
// when nobody holds it.
QString holderOf(const std::vector<CheckedObject> &rows, const QString &file);
// The holder is the developer: names compare ignoring case.
bool isDeveloper(const QString &holder, const QString &developer);

// What the header and the commands show for an object's holder.
struct CheckState {
    QString text;             // "Unchecked", "Checked by me", "Checked by another user : " + holder
    int image = 0;            // 0, 1, 2
    bool editable = false;    // the developer holds it
    bool checkedOut = false;  // somebody holds it
};
CheckState checkStateFor(const QString &holder, const QString &developer);

// The texts of the check-in comment box.
inline const char *const kNoCommitMessage = "Please provide a commit message!";
inline const char *const kCommentTooShort = "Comment is too short.\r\nPlease write something more..!";
inline const char *const kNoWorksheet = "Please provide a worksheet code!";

// The verdict on the comment box's fields: the message refusing them, or
// the check-in comment they make.
struct CommentVerdict {
    QString refusal;   // empty: accepted
    QString comment;   // checkin_comment when accepted
    bool accepted() const { return refusal.isEmpty(); }
};
CommentVerdict checkinCommentFor(bool gitMode, const QString &comment, const QString &worksheet);

// A program backup of object: object + "_" + the stamp a save writes
// ("yyyy_MM_dd HH_mm_ss_zzz", with "_" + counter when taken) +
// ".prg.q7bak" or ".prf.q7bak". Another object whose name merely begins
// with object never matches.
bool isBackupOf(const QString &fileName, const QString &object);
// The backups of object in bakFolder (full paths).
QStringList backupsOf(const QString &bakFolder, const QString &object);
// The object name cancella_versioni is given for a file: the file name up
// to its first ".".
QString objectNameOf(const QString &file);

// A file of a unit that lies in a cache folder ("__source__/..."): made
// again whenever it is lost, so moving it never fails a check-in.
bool isCacheFile(const QString &file);
// The files of a unit that git commits: its scripts, not its caches nor
// the view models' placeholder declaration of a definition script.
QStringList versionedFiles(const QStringList &files, const QString &placeholder = QString());

// The argument lists (one argv entry each) of the team programs.
QStringList cvsCheckoutArguments(const QString &developer, const QString &sharedDir, const QString &element);
QStringList cvsCheckinArguments(const QString &developer, const QString &sharedDir, const QString &element,
                                const QString &commentFile);
// "D <D@domain>", one argument.
QString gitAuthor(const QString &developer, const QString &domain);
QStringList gitAddArguments(const QString &sharedDir, const QStringList &files);
QStringList gitCommitArguments(const QString &sharedDir, const QString &commentFile, const QString &author,
                               const QStringList &files);
// Lists what the index holds staged for files, differing from HEAD (an
// empty output means there is nothing to commit).
QStringList gitStagedArguments(const QString &sharedDir, const QStringList &files);

// The comment file temp_dir + "kvcvs" + developer + ".tmp", created new
// (an existing file or link of that name is removed first, never written
// through) with the comment as its only line. Throws FileError.
QString writeCommentFile(const QString &tempDir, const QString &developer, const QString &comment);

// The outcome of a file step: what failed, naming the file and the reason.
struct FileStep {
    QString error;   // empty: done
    bool ok() const { return error.isEmpty(); }
};

// Check-out of files: privateDir and its "__source__/" are created when
// missing; each file the shared folder has and the private one does not is
// copied (a working copy is never overwritten; a file missing from the
// shared folder is skipped). When a copy fails, the files it copied are
// removed again.
FileStep checkoutFiles(const QString &sharedDir, const QString &privateDir, const QStringList &files);

// Check-in's copy of the scripts into the shared folder: every working copy
// must be readable and every shared target writable before anything is
// copied; each copy goes through a temporary file renamed into place. When
// one fails, the shared files already replaced get their old bytes back
// and the new ones are removed, so the shared folder is as it was.
FileStep copyIntoShared(const QString &privateDir, const QString &sharedDir, const QStringList &files);

// Copies cache files from the private to the shared folder (check-in
// deletes the working copies once every step has gone through): the shared
// digest record (a ".md5" among them) is removed first and copied last, so
// a half-copied cache is never taken for valid. Never throws; returns the
// files that could not be copied.
QStringList copyCacheFiles(const QString &privateDir, const QString &sharedDir, const QStringList &files);

// Un-check's test: every script the shared folder must have to be read
// again. Fails naming the first one missing, before anything is deleted.
FileStep sharedCopiesPresent(const QString &sharedDir, const QStringList &scripts);

// Deletes the working copies (and the empty folders a program cache
// leaves); never throws, returns what could not be deleted.
QStringList deleteWorkingCopies(const QString &privateDir, const QStringList &files);

} // namespace kv
