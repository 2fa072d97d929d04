// What the command-line helpers share: errors on standard error under the
// tool's name, a prompter that answers every question Yes, and the open of
// a project as the workbench does it.
#pragma once

#include "platform/prompter.h"
#include "repository/app/project.h"
#include "repository/app/app_scripts.h"
#include "repository/tables/dm_form.h"
#include "repository/tables/repository_setup.h"

#include <QStringList>

#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <stdexcept>

namespace kvcli {

inline const char *toolName = "kv";

inline void printError(const QString &text)
{
    std::fprintf(stderr, "%s: %s\n", toolName, text.toLocal8Bit().constData());
}

// Messages of the readers go to standard error; every question is answered
// Yes. An information message is not a failure by itself.
class ConsolePrompter : public kv::Prompter {
public:
    void inform(const QString &text) override { printError(text); }
    void error(const QString &text) override { printError(text); }
    kv::Answer askYesNo(const QString &text) override { printError(text); return kv::Answer::Yes; }
    kv::Answer askOkCancel(const QString &text) override { printError(text); return kv::Answer::Ok; }
    kv::Answer askYesNoCancel(const QString &text) override { printError(text); return kv::Answer::Yes; }
};

// Opens the project of a main script for a developer with its local
// storage in storage; throws on a failed open and on an application of the
// older definition format.
inline void openProject(kv::Project &project, const QTemporaryDir &storage, const QString &mainScript,
                        const QString &developer)
{
    if (!storage.isValid())
        throw std::runtime_error("Cannot create a folder for the local storage");
    project.tempDir = storage.path();
    project.open(mainScript, developer);
    if (project.exitRequested())
        throw std::runtime_error(QString("The application declares the older definition format \""
                                         + project.application().old_app_version + "\"").toStdString());
}

// The body of a tool that works on an opened project: too few arguments
// give the usage and 2; otherwise the project of args[0] is opened for the
// developer args[1] with prompter answering its questions, and body gives
// the exit code. An error is printed under the tool's name and gives
// failureCode.
template <typename Body>
int runOnProject(const char *name, const QStringList &args, int minArgs, const char *usage,
                 kv::Prompter &prompter, int failureCode, Body body)
{
    if (args.size() < minArgs) {
        std::fprintf(stderr, "usage: %s\n", usage);
        return 2;
    }
    toolName = name;
    kv::PrompterScope scope(prompter);
    try {
        QTemporaryDir storage;
        auto dm = kv::makeRepository();
        kv::Project project(*dm);
        openProject(project, storage, args.at(0), args.at(1));
        return body(project, *dm, storage);
    } catch (const std::exception &e) {
        printError(QString::fromUtf8(e.what()));
    } catch (...) {
        printError(QStringLiteral("Unknown error"));
    }
    return failureCode;
}

} // namespace kvcli
