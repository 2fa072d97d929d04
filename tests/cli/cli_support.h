// What the command-line helpers share: errors on standard error under the
// tool's name, a prompter that answers every question Yes, and the open of
// a project as the workbench does it.
#pragma once

#include "platform/prompter.h"
#include "repository/app/project.h"
#include "repository/app/app_scripts.h"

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

} // namespace kvcli
