// The repository's table declarations against a reviewed list written by hand
// (tests/fixtures/schema.txt), and the behaviour the declarations give the
// created tables: entry widths, unique keys, new-row defaults.
#include "repository/schema.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>

#include <map>

using namespace kv;

namespace {

QString valueText(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.typeId() == QMetaType::QString)
        return QLatin1Char('"') + v.toString() + QLatin1Char('"');
    return v.toString();
}

QStringList dumpTable(const TableSchema &t)
{
    QStringList out;
    out << QStringLiteral("table %1 scope=%2 ds=%3 storage=%4 cache=%5")
               .arg(t.name, scopeName(t.scope),
                    t.dataSource.isEmpty() ? QStringLiteral("-") : t.dataSource,
                    t.storageName.isEmpty() ? QStringLiteral("not preset") : t.storageName,
                    t.cacheFile.isEmpty() ? QStringLiteral("-") : t.cacheFile);
    out << QStringLiteral("order ") + (t.order.isEmpty() ? QStringLiteral("-") : t.order.join(';'));
    for (const QStringList &k : t.uniqueKeys)
        out << QStringLiteral("key ") + k.join(';');
    if (t.link)
        out << QStringLiteral("link %1:%2->%3")
                   .arg(t.link->master, t.link->masterColumns.join(';'),
                        t.link->detailColumns.join(';'));
    if (t.readOnly)
        out << QStringLiteral("readonly");
    if (t.filtered)
        out << QStringLiteral("filtered");
    for (const ColumnSchema &c : t.columns) {
        QString line = QStringLiteral("col ") + c.name + QLatin1Char(' ') + columnKindName(c.kind);
        if (c.width > 0) {
            line += QLatin1Char(' ') + QString::number(c.width);
            if (c.entryWidth > 0)
                line += QLatin1Char('/') + QString::number(c.entryWidth);
        }
        if (c.defaultValue.isValid())
            line += QStringLiteral(" default=") + valueText(c.defaultValue);
        if (c.required)
            line += QStringLiteral(" required");
        if (c.kind == ColumnKind::Lookup)
            line += QStringLiteral(" lookup=%1.%2->%3").arg(c.lookupTable, c.lookupKey, c.lookupResult);
        out << line;
    }
    return out;
}

// table name -> its block of lines, in file order
std::vector<std::pair<QString, QStringList>> readExpected()
{
    QFile f(QStringLiteral(KV_FIXTURES "/schema.txt"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << "missing fixture schema.txt";
    std::vector<std::pair<QString, QStringList>> blocks;
    const QStringList lines = QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QStringLiteral("table "))) {
            const QString name = line.section(QLatin1Char(' '), 1, 1);
            blocks.push_back({name, {}});
        }
        if (blocks.empty()) {
            ADD_FAILURE() << "line before the first table: " << line.toStdString();
            continue;
        }
        blocks.back().second << line;
    }
    return blocks;
}

} // namespace

TEST(Schema, MatchesTheReviewedListTableByTable)
{
    const auto expected = readExpected();
    const auto &schema = repositorySchema();
    ASSERT_EQ(schema.size(), 41u);
    ASSERT_EQ(expected.size(), 41u);
    for (size_t i = 0; i < schema.size(); ++i) {
        SCOPED_TRACE(schema[i].name.toStdString());
        EXPECT_EQ(schema[i].name, expected[i].first) << "table order differs at " << i;
        const QStringList got = dumpTable(schema[i]);
        const QStringList &want = expected[i].second;
        const int n = std::max(got.size(), want.size());
        for (int j = 0; j < n; ++j) {
            const QString g = j < got.size() ? got[j] : QStringLiteral("<none>");
            const QString w = j < want.size() ? want[j] : QStringLiteral("<none>");
            EXPECT_EQ(g.toStdString(), w.toStdString()) << "line " << j;
            if (g != w)
                break;   // one report per table is enough to find the slip
        }
    }
}

TEST(Schema, ScopesCountAndLayerColumn)
{
    EXPECT_EQ(tablesOfScope(TableScope::Application).size(), 13);
    EXPECT_EQ(tablesOfScope(TableScope::PerProgram).size(), 16);
    EXPECT_EQ(tablesOfScope(TableScope::Lookup).size(), 2);
    EXPECT_EQ(tablesOfScope(TableScope::Scratch).size(), 10);
    for (const TableSchema &t : repositorySchema()) {
        SCOPED_TRACE(t.name.toStdString());
        const bool lookup = t.scope == TableScope::Lookup;
        EXPECT_EQ(t.columns.last().name == QStringLiteral("Layer"), !lookup);
        if (!lookup) {
            EXPECT_EQ(t.columns.last().kind, ColumnKind::SmallInt);
        }
        // Every named column of a key, an order or a link exists.
        QStringList named = t.order;
        for (const QStringList &k : t.uniqueKeys)
            named += k;
        if (t.link) {
            named += t.link->detailColumns;
            const TableSchema *m = findTableSchema(t.link->master);
            ASSERT_NE(m, nullptr);
            for (const QString &c : t.link->masterColumns)
                EXPECT_GE(m->columnIndex(c), 0) << c.toStdString();
            EXPECT_EQ(t.link->masterColumns.size(), t.link->detailColumns.size());
        }
        for (const QString &c : named)
            EXPECT_GE(t.columnIndex(c), 0) << c.toStdString();
    }
}

TEST(Schema, ProgramNameIsNeverCutInPerProgramTables)
{
    for (const QString &name : tablesOfScope(TableScope::PerProgram)) {
        const TableSchema *t = findTableSchema(name);
        const ColumnSchema *prg = t->column(name == QStringLiteral("t_programmi") ? QStringLiteral("nome")
                                                                                  : QStringLiteral("prg"));
        ASSERT_NE(prg, nullptr) << name.toStdString();
        EXPECT_EQ(prg->width, 100) << name.toStdString();
        EXPECT_TRUE(prg->entryWidth == 0 || prg->entryWidth == 100) << name.toStdString();
    }
    EXPECT_EQ(findTableSchema(QStringLiteral("no_such_table")), nullptr);
}
