// The frame the command-line helpers share: messages on standard error
// (every question answered Yes), a project opened as the workbench does with
// its local storage in a temporary folder, and the exit codes: 0 done, 1 with
// the error's text, 2 on a wrong command line.
#pragma once

#include "platform/prompter.h"
#include "repository/app/project.h"
#include "repository/tables/dm_form.h"
#include "repository/tables/repository_setup.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>
#include <functional>
#include <stdexcept>

namespace kvtool {

inline const char *&toolName()
{
    static const char *name = "tool";
    return name;
}

inline void printError(const QString &text)
{
    std::fprintf(stderr, "%s: %s\n", toolName(), text.toLocal8Bit().constData());
}

class ConsolePrompter : public kv::Prompter {
public:
    void inform(const QString &text) override { printError(text); }
    void error(const QString &text) override
    {
        printError(text);
        failed = true;
    }
    kv::Answer askYesNo(const QString &text) override { printError(text); return kv::Answer::Yes; }
    kv::Answer askOkCancel(const QString &text) override { printError(text); return kv::Answer::Ok; }
    kv::Answer askYesNoCancel(const QString &text) override { printError(text); return kv::Answer::Yes; }
    bool failed = false;   // an error message was shown
};

// Opens the project of args[0] for developer args[1] and runs body on it.
inline int runOnProject(const char *name, const QStringList &args, int minArgs, const char *usage,
                        const std::function<void(kv::Project &, ConsolePrompter &)> &body)
{
    toolName() = name;
    if (args.size() < minArgs) {
        std::fprintf(stderr, "usage: %s %s\n", name, usage);
        return 2;
    }
    ConsolePrompter console;
    kv::PrompterScope scope(console);
    try {
        QTemporaryDir storage;
        if (!storage.isValid())
            throw std::runtime_error("Cannot create a folder for the local storage");
        auto dm = kv::makeRepository();
        kv::Project project(*dm);
        project.tempDir = storage.path();
        project.open(args.at(0), args.at(1));
        if (project.exitRequested())
            throw std::runtime_error(QString("The application declares the older definition format \""
                                             + project.application().old_app_version + "\"").toStdString());
        body(project, console);
        return 0;
    } catch (const std::exception &e) {
        printError(QString::fromUtf8(e.what()));
    } catch (...) {
        printError(QStringLiteral("Unknown error"));
    }
    return 1;
}

} // namespace kvtool
