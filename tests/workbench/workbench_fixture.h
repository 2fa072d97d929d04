// A fresh workbench in a temporary "installation" folder: an executable
// file, optionally the completion lists, and a private system temp folder.
#pragma once

#include "platform/prompter.h"
#include "workbench/project_session.h"
#include "workbench/project_state.h"
#include "workbench/session_context.h"
#include "workbench/workbench.h"

#include <QApplication>
#include <QDir>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>

namespace kvtest {

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

class WorkbenchFixture : public ::testing::Test {
protected:
    QTemporaryDir root;
    QString exeDir;     // ends with "/"
    QString exePath;
    QString sysTemp;
    kv::ScriptedPrompter prompts;
    std::unique_ptr<kv::PrompterScope> scope;
    std::unique_ptr<kv::Workbench> wb;
    QString userConfig;   // the user's configuration folder of this test, ends with "/"
    QByteArray savedXdgConfig;
    bool hadXdgConfig = false;

    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        // The user's configuration folder is looked in last: keep it inside
        // the test's folder so that files of real runs never interfere.
        hadXdgConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        savedXdgConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.path() + QStringLiteral("/xdgconfig")));
        userConfig = root.path() + QStringLiteral("/xdgconfig/kvstudio/");
        exeDir = root.path() + QStringLiteral("/bin/");
        exePath = exeDir + QStringLiteral("kvstudio");
        sysTemp = root.path() + QStringLiteral("/systemp");
        QDir().mkpath(sysTemp);
        writeFile(exePath, "#!/bin/sh\n");
        scope = std::make_unique<kv::PrompterScope>(prompts);
    }

    void TearDown() override
    {
        wb.reset();
        scope.reset();
        if (hadXdgConfig)
            qputenv("XDG_CONFIG_HOME", savedXdgConfig);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }

    void writeCompletionLists()
    {
        writeFile(exeDir + QStringLiteral("itemlist_php.txt"), "q7_alpha\r\nq7_beta\r\n");
        writeFile(exeDir + QStringLiteral("insertlist_php.txt"), "q7_alpha()\r\nq7_beta()\r\n");
    }

    kv::Workbench &make(const QStringList &args = {})
    {
        kv::Workbench::Setup s;
        s.exePath = exePath;
        s.args = args;
        s.systemTemp = sysTemp;
        wb = std::make_unique<kv::Workbench>(s);
        wb->createBeforeLogin();
        return *wb;
    }
};

} // namespace kvtest
