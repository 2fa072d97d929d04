// File and folder helpers: path joining for folder fields that end in "/",
// atomic writes, case-insensitive lookup of existing files, safe names, the
// copy/move/delete operations on file lists and folders, and the private
// per-user temporary folder.
#pragma once

#include "platform/error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace kv {

// A file or folder operation failed; what() names the file and the reason.
class FileError : public Error {
public:
    using Error::Error;
};

// "" stays "" (an empty folder field is never turned into the root).
QString ensureTrailingSlash(const QString &folder);
// folder (with or without its final "/") + name, with exactly one "/"
// between them. An empty folder gives name.
QString joinPath(const QString &folder, const QString &name);
QString joinPath(const QString &folder, const QString &sub, const QString &name);

// Whether a whole-file write reaches the disk before it takes the name.
enum class FileSync {
    ToDisk,     // user files: scripts, backups, INI and configuration files
    NotFlushed, // files made again whenever they are lost (caches, working copies)
};

// The one path of every whole-file write. The bytes go unbuffered into a new
// temporary file beside the target, every write checked to its last byte;
// with FileSync::ToDisk the file is synced to the disk; the close is checked;
// only then is it renamed over the target. A link is written through to the
// file it names; an existing file keeps its permissions. On any failure the
// temporary file is removed, the target keeps every byte it had, and why
// gets the system's reason ("No space left on device"). With ToDisk an
// existing file that is not writable is refused, as for a user's file.
bool writeWholeFile(const QString &path, const QByteArray &bytes, FileSync sync, QString *why);
// The same (synced to the disk) for a file that must not exist yet, such as
// a backup: the finished file takes its name only when no file has it, in
// one step, so two writers of one name never overwrite each other and the
// name never shows a half-written file. False when the name is taken (then
// *taken is true and why is "File exists") or the write fails.
bool writeNewFile(const QString &path, const QByteArray &bytes, QString *why, bool *taken = nullptr);

// writeWholeFile with FileSync::ToDisk: a failed write leaves the old file
// whole. Throws FileError naming the file and the reason.
void writeFileAtomic(const QString &path, const QByteArray &bytes);
// A whole-file write of a user file in three steps, so that several files
// reach the disk together, with one wait for the disk where the file system
// commits them at once instead of one wait each. Making the object writes
// the bytes into a temporary file beside the target (the rules are
// writeWholeFile's with FileSync::ToDisk) and starts handing them to the
// disk; flush waits until they are on it; publish (which flushes first when
// flush was not called) renames the temporary over the target. A step that
// fails throws FileError naming the file and the reason and removes the
// temporary; an object dropped before publish leaves the target as it was.
class StagedWrite {
public:
    StagedWrite(const QString &path, const QByteArray &bytes);
    ~StagedWrite();
    StagedWrite(StagedWrite &&) noexcept;
    StagedWrite &operator=(StagedWrite &&) noexcept;
    StagedWrite(const StagedWrite &) = delete;
    StagedWrite &operator=(const StagedWrite &) = delete;

    void flush();
    void publish();
    const QString &path() const;

private:
    struct State;
    [[noreturn]] void fail(int err) const;
    std::unique_ptr<State> d;
};

// Starts writing the file's dirty pages to the disk without waiting for
// them, so that a later flush of several files waits for the disk once.
void startWriteback(int fd);

// writeWholeFile with FileSync::NotFlushed, for a file that is made again
// whenever it is lost or damaged (a working copy, a cache whose readers
// detect damage): a reader never sees half of it, and a failed write leaves
// the old file. replaceFile gives the reason of a failure in why;
// writeFileReplacing throws FileError naming the file.
bool replaceFile(const QString &path, const QByteArray &bytes, QString *why);
void writeFileReplacing(const QString &path, const QByteArray &bytes);
// The whole file; throws FileError when it is missing or unreadable.
QByteArray readFileBytes(const QString &path);

// The real spelling of an existing file in folder: the exact name when it
// exists, else the single entry whose name equals name ignoring case. Empty
// when there is none or more than one case-insensitive match.
QString findFileCaseInsensitive(const QString &folder, const QString &name);
// The same, as a full path (folder + real spelling); empty when not found.
QString findPathCaseInsensitive(const QString &folder, const QString &name);
// The path to write name under: the existing file's spelling when there is
// one, else folder + name as given.
QString resolvePathForWrite(const QString &folder, const QString &name);

// True for a name that stays inside its folder when used as a file name:
// not empty, not "." or "..", no "/" or "\" and no NUL.
bool isSafeName(const QString &name);

// True for a relative path that stays inside its folder: not empty, not
// absolute, no ".." part ("/" and a backslash both count as separators), no NUL.
bool isSafeRelativePath(const QString &path);

// --- shell-style operations (no confirmations; existing targets are replaced)
// Each attempts every item and throws one FileError listing the failures.
// Copies each file into destFolder (created when missing) under its own name.
void copyFiles(const QStringList &files, const QString &destFolder);
// Moves each file into destFolder (created when missing) under its own name.
void moveFiles(const QStringList &files, const QString &destFolder);
// Deletes each file; a file that does not exist is not an error.
void deleteFiles(const QStringList &files);
// Copies one file to a target path, replacing it atomically.
void copyFile(const QString &source, const QString &target);
// Copies a folder tree into target (created when missing).
void copyFolder(const QString &source, const QString &target);
// Moves a folder tree to target (which must not exist yet).
void moveFolder(const QString &source, const QString &target);
// Deletes a folder with its contents; a missing folder is not an error.
void deleteFolder(const QString &folder);
// Creates folder and its parents; throws FileError on failure.
void makePath(const QString &folder);
// Names of the regular files in folder matching a wildcard mask ("*.prg",
// "a?.inc"), ignoring case, sorted. Not recursive.
QStringList findFiles(const QString &folder, const QString &mask);

// A subfolder of the system temporary folder that only this user can enter
// (mode 0700), created when missing; ends with "/". Throws FileError when it
// cannot be created or is not ours.
QString privateTempDir();

} // namespace kv
