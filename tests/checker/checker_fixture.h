// A fresh repository holding one small program ("P"), a temporary project
// with its program folders, a scripted prompter, and the checker core over
// them. Rows are given by column name.
#pragma once

#include "checker/program_check.h"
#include "checker/reference_tests.h"
#include "platform/prompter.h"
#include "platform/table.h"
#include "platform/text.h"
#include "repository/program/program_script.h"
#include "repository/program/program_script_rows.h"
#include "repository/seams/project_context.h"
#include "repository/tables/dm_form.h"
#include "repository/tables/repository_setup.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVariant>

#include <initializer_list>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

// Readable texts in the failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace kvtest {

using Cells = std::vector<std::pair<const char *, QVariant>>;

inline QString L(const char *s) { return QString::fromLatin1(s); }
// A text with the markers of the scripts: "\x7F", "\x81", "\xA7" bytes
// written as Latin-1 escapes in the literal.
inline QString B(const char *s) { return kv::decodeAnsi(QByteArray(s)); }

class CheckerFixture : public ::testing::Test {
protected:
    std::unique_ptr<kv::Tdm_form> repo = kv::makeRepository();
    kv::Tdm_form &dm = *repo;
    kv::ScriptedPrompter prompts;
    kv::PrompterScope prompterScope{prompts};
    QTemporaryDir tmp;
    kv::FixedProjectContext ctx;
    kv::ProgramRows rows;

    CheckerFixture()
    {
        const QString root = tmp.path() + QLatin1Char('/');
        ctx.home = root;
        ctx.shared = root + L("prgs/");
        ctx.priv = root + L("prgs/dev/");
        ctx.temp = root + L("temp/");
        ctx.exe = root + L("exe/");
        for (const QString &d : {ctx.shared, ctx.priv, ctx.temp, ctx.exe})
            QDir().mkpath(d);
        add(kv::ProgramTable::Programmi, {{"nome", L("P")}});
    }

    // A row of a per-program table ("prg" filled in).
    void add(kv::ProgramTable t, const Cells &cells)
    {
        QVariantList row = kv::nullRow(t);
        const kv::TableSchema &schema = kv::programTableSchema(t);
        if (schema.columnIndex(L("prg")) >= 0)
            row[kv::programColumn(t, "prg")] = L("P");
        for (const auto &[c, v] : cells)
            row[kv::programColumn(t, c)] = v;
        rows[t].push_back(row);
    }
    void expression(int n, const QString &ret, const QString &expr = QString())
    {
        add(kv::ProgramTable::Espressioni, {{"idexp", n}, {"expr", expr}, {"return", ret}});
    }
    // Fills the per-program tables with the rows given so far.
    void load() { kv::fillProgramTables(dm, rows); }

    // A row of an application table.
    static void addApp(kv::Table &t, const Cells &cells)
    {
        QVariantList row;
        for (int i = 0; i < t.columnCount(); ++i)
            row << QVariant();
        for (const auto &[c, v] : cells)
            row[t.col(L(c))] = v;
        t.appendRows({row});
    }

    kv::ReferenceTests refs(const QStringList &css = {}) const
    {
        return kv::ReferenceTests(dm, {ctx.priv, ctx.shared, css});
    }

    static QStringList texts(const kv::Findings &f)
    {
        QStringList out;
        for (const kv::Finding &x : f)
            out << x.text;
        return out;
    }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // An executable stand-in script.
    QString script(const QString &name, const QByteArray &body)
    {
        const QString path = tmp.path() + QLatin1Char('/') + name;
        writeFile(path, "#!/bin/sh\n" + body);
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
        return path;
    }
};

} // namespace kvtest
