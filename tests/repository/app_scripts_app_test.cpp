// Main script, application INI, version rule, load orchestration and the
// view-models bootstrap scripts.
#include "app_scripts_support.h"

#include "platform/prompter.h"
#include "repository/app/main_script.h"

using namespace kv;
using namespace kvtest;

namespace {

// Takes the place of a real converter in the version test: it logs the script's file name and the
// old version, as in "small.php|2.9", and reports success without touching the script.
struct RecordingConversion : ConversionRunner {
    QStringList calls;
    bool convert(const QString &mainScript, const QString &oldVersion) override
    {
        calls << QFileInfo(mainScript).fileName() + L1("|") + oldVersion;
        return true;
    }
};

// Replaces the whole application table with one row. Columns not named in values stay null, so a
// second call doesn't add to the first: what it leaves out is cleared. Names must exist in the
// schema, since the column index is used directly to address the row.
void setAppRow(TestProject &p, std::initializer_list<std::pair<const char *, QVariant>> values)
{
    const TableSchema *s = findTableSchema(L1("t_applicazione"));
    QVariantList row(s->columns.size());
    for (const auto &[c, v] : values)
        row[s->columnIndex(L1(c))] = v;
    const Rows rows = {row};
    replaceTableRows({{p.dm.t_applicazione, &rows}});
}

// Reads a column of the first application row as text. The marker "<no row>" keeps an empty table
// distinct from a row whose value is empty.
QString appValue(const TestProject &p, const char *column)
{
    const auto rows = p.dm.t_applicazione->allRowsInOrder();
    return rows.empty() ? L1("<no row>") : p.dm.t_applicazione->rowValue(rows.front(),
                                                                         p.dm.t_applicazione->col(L1(column))).toString();
}

// Builds the smallest script the tests need: the opening tag, the runtime assignment, the version
// statement and the closing tag, joined by CR LF. With the default runtime the alias read back is
// "/rt".
QByteArray mainScriptWith(const char *versionStatement, const char *runtime = "$kvrnt = \"/rt/kvrnt.php\";")
{
    return QByteArray("<?php\r\n") + runtime + "\r\n" + versionStatement + "\r\n?>\r\n";
}

} // namespace

TEST(MainScript, TemplateLinesAndPlaceholders)
{
    ASSERT_EQ(mainScriptTemplate().size(), 52);
    const QStringList lines = mainScriptLines(L1("/apps/rt/kvrnt.php"), L1("3.0"));
    // The list is one longer than the template; its last entry, index 52, is empty and gives the
    // written file its second CR LF after the closing tag.
    ASSERT_EQ(lines.size(), 53);
    EXPECT_EQ(lines.at(0), L1("<?php"));
    EXPECT_EQ(lines.at(2), L1("/**"));
    EXPECT_EQ(lines.at(24), L1(" */"));
    EXPECT_EQ(lines.at(27), L1("$kvrnt = \"/apps/rt/kvrnt.php\";"));
    EXPECT_EQ(lines.at(34), QString(29, QLatin1Char(' ')) + L1("die(\"Wrong Kelvo Runtime \".$par_val.\"\\n\");"));
    EXPECT_EQ(lines.at(43), QString(27, QLatin1Char(' ')) + L1("die(\"Wrong Kelvo Runtime \".getenv(\"KVRNT\").\"\\n\");"));
    EXPECT_EQ(lines.at(49), L1("q7def::app(\"3.0\");"));
    EXPECT_EQ(lines.at(51), L1("?>"));
    EXPECT_EQ(lines.at(52), QString());
    for (int i : {26, 29, 37, 48})
        EXPECT_TRUE(lines.at(i).startsWith(L1("//"))) << i;
    for (int i : {39, 41, 44})
        EXPECT_TRUE(lines.at(i).startsWith(L1(" //"))) << i;
    // The only assignment and the only version statement are the real ones.
    const MainScriptInfo info = parseMainScript(lines.join(L1("\r\n")));
    EXPECT_EQ(info.version, L1("3.0"));
    EXPECT_TRUE(info.hasRuntime);
    EXPECT_EQ(info.runtimeFolder, L1("/apps/rt"));
    EXPECT_EQ(mainScriptLines(QString(), L1("3.0")).at(27), L1("$kvrnt = \"\";"));
}

TEST(MainScript, RuntimeFolderForms)
{
    struct C { const char *runtime; const char *folder; };
    const C cases[] = {
        {"$kvrnt = \"C:\\\\rt\\\\kvrnt.php\";", "C:/rt"},       // doubled backslashes
        {"$kvrnt = \"C:\\rt\\kvrnt.php\";", "C:/rt"},           // single ones, as older tools wrote them
        {"$KVRNT='/srv/x/kvrnt.php' ;", "/srv/x"},
        {"$kvrnt = \"/p\\$q/kvrnt.php\";", "/p$q"},
    };
    for (const C &c : cases) {
        const MainScriptInfo info = parseMainScript(QString::fromLatin1(mainScriptWith("q7def::app('3.0');", c.runtime)));
        EXPECT_TRUE(info.hasRuntime) << c.runtime;
        EXPECT_EQ(info.runtimeFolder, L1(c.folder)) << c.runtime;
        EXPECT_EQ(info.version, L1("3.0"));
    }
    // The name without its dollar sign, inside a comment, isn't taken for an assignment.
    EXPECT_FALSE(parseMainScript(L1("<?php\r\n// kvrnt=path/to/kvrnt.php\r\n?>")).hasRuntime);
    EXPECT_EQ(parseMainScript(L1("<?php q7def::app ( \"2.1\" ) ; ?>")).version, L1("2.1"));
    EXPECT_EQ(parseMainScript(L1("<?php\r\n?>")).version, QString());
}

TEST(AppScriptsWrite, MainScriptAndIniRoundTrip)
{
    TestProject p;
    setAppRow(p, {{"q7_alias", L1("/apps/rt")}, {"titolo", L1("My app")}, {"default_menu", L1("main")},
                  {"validate", 2}, {"startprg", L1("start")}, {"reqprg", QString()}});
    p.app->app_export();
    expectPhpLintOk(p.mainScript());
    const QByteArray ms = fileBytes(p.mainScript());
    EXPECT_TRUE(ms.contains("\r\n$kvrnt = \"/apps/rt/kvrnt.php\";\r\n"));
    EXPECT_TRUE(ms.endsWith("\r\n?>\r\n\r\n"));
    // 53 lines, with a CR LF after the last one too, give 53 line ends.
    EXPECT_EQ(ms.count("\r\n"), 53);
    const QByteArray ini = fileBytes(p.home + L1("small.ini"));
    EXPECT_TRUE(ini.contains("title= \"My app\""));
    EXPECT_TRUE(ini.contains("activemenu= \"main\""));
    EXPECT_TRUE(ini.contains("validate= 2"));
    EXPECT_TRUE(ini.contains("startprg= \"start\""));
    // A null value writes no key at all, rather than an empty one.
    EXPECT_FALSE(ini.contains("reqprg"));

    p.app->appini_import(p.mainScript());
    EXPECT_EQ(appValue(p, "q7_alias"), L1("/apps/rt"));
    // setAppRow left this column null, so the 3.0 comes from the version statement in the script.
    EXPECT_EQ(appValue(p, "app_version"), L1("3.0"));
    EXPECT_EQ(appValue(p, "titolo"), L1("My app"));
    EXPECT_EQ(appValue(p, "default_menu"), L1("main"));
    EXPECT_EQ(appValue(p, "validate"), L1("2"));
    EXPECT_EQ(appValue(p, "startprg"), L1("start"));
    EXPECT_EQ(appValue(p, "tables"), L1("file_repository.inc"));
    EXPECT_EQ(appValue(p, "appvars"), L1("var_repository.inc"));
    EXPECT_FALSE(p.dm.application_modified);

    // Clearing the start program removes its key, so the cleared value stays
    // cleared after the next read; the other keys and lines are kept.
    setAppRow(p, {{"q7_alias", L1("/apps/rt")}, {"titolo", L1("My app")}, {"startprg", QString()},
                  {"reqprg", L1("onreq")}});
    p.app->app_export();
    const QByteArray ini2 = fileBytes(p.home + L1("small.ini"));
    EXPECT_FALSE(ini2.contains("startprg"));
    EXPECT_TRUE(ini2.contains("reqprg= \"onreq\""));
    p.app->appini_import(p.mainScript());
    EXPECT_EQ(appValue(p, "startprg"), L1(""));
    EXPECT_EQ(appValue(p, "reqprg"), L1("onreq"));
    // The same clearing for reqprg, which the previous export had written to the INI.
    setAppRow(p, {{"q7_alias", L1("/apps/rt")}, {"titolo", L1("My app")}, {"reqprg", QString()}});
    p.app->app_export();
    p.app->appini_import(p.mainScript());
    EXPECT_EQ(appValue(p, "reqprg"), L1(""));
}

// An INI that cannot be written fails the publication, and the main script
// written just before it goes back to its old bytes (or away, when it was
// new), so the two files never tell different versions of the application.
TEST(AppScriptsWrite, AFailedIniWriteLeavesTheMainScriptAsItWas)
{
    for (bool hadScript : {true, false}) {
        SCOPED_TRACE(hadScript ? "existing main script" : "new main script");
        TestProject p;
        setAppRow(p, {{"q7_alias", L1("/apps/old")}});
        if (hadScript)
            p.app->app_export();
        else
            QFile::remove(p.mainScript());
        const QByteArray before = hadScript ? fileBytes(p.mainScript()) : QByteArray();
        const QString ini = p.home + L1("small.ini");
        // mkpath can't make a folder while a file has that name, so the INI goes first.
        QFile::remove(ini);
        ASSERT_TRUE(QDir().mkpath(ini));   // a folder where the INI goes
        // The alias differs from the old one, so a script left unrestored couldn't match the bytes
        // in before.
        setAppRow(p, {{"q7_alias", L1("/apps/new")}});
        EXPECT_THROW(p.app->app_export(), FileError);
        if (hadScript)
            EXPECT_EQ(fileBytes(p.mainScript()), before);
        else
            EXPECT_FALSE(QFileInfo::exists(p.mainScript()));
    }
}

TEST(AppScriptsWrite, RuntimePathWithPhpSpecialsReachesPhpIntact)
{
    TestProject p;
    setAppRow(p, {{"q7_alias", L1("C:\\apps\\new$x")}});
    p.app->app_export();
    expectPhpLintOk(p.mainScript());
    // In a double-quoted PHP string \n is a line end and $x a variable, so the export doubles
    // backslashes and escapes the dollar: C:\apps\new$x is written as C:\\apps\\new\$x.
    EXPECT_TRUE(fileBytes(p.mainScript()).contains("$kvrnt = \"C:\\\\apps\\\\new\\$x/kvrnt.php\";"));
    p.app->appini_import(p.mainScript());
    // The import undoes the escapes and also turns backslashes into slashes, so a Windows path
    // doesn't come back byte for byte.
    EXPECT_EQ(appValue(p, "q7_alias"), L1("C:/apps/new$x"));
}

TEST(AppScriptsRead, IniValuesQuotedOrNotAndMissingIni)
{
    TestProject p;
    putFile(p.mainScript(), mainScriptWith("q7def::app(\"3.0\");"));
    p.app->appini_import(p.mainScript());   // no INI: the defaults
    EXPECT_EQ(appValue(p, "titolo"), QString());
    EXPECT_EQ(appValue(p, "validate"), L1("1"));
    EXPECT_EQ(appValue(p, "dbs"), L1("db_repository.inc"));
    EXPECT_EQ(appValue(p, "menus"), L1("menu_repository.inc"));
    EXPECT_EQ(appValue(p, "models"), L1("mod_repository.inc"));
    EXPECT_EQ(appValue(p, "q7_alias"), L1("/rt"));

    // The values cover a key of the same name in another section, which must lose, blanks around
    // an unquoted value, and quotes to strip. The INI key vars fills the column appvars.
    putFile(p.home + L1("small.ini"),
            "[other]\r\ntitle=no\r\n[app]\r\ntitle=  Plain title  \r\nvalidate= \"0\"\r\nvars=\"v.inc\"\r\ntables= t.inc\r\n");
    p.app->appini_import(p.mainScript());
    EXPECT_EQ(appValue(p, "titolo"), L1("Plain title"));
    EXPECT_EQ(appValue(p, "validate"), L1("0"));
    EXPECT_EQ(appValue(p, "appvars"), L1("v.inc"));
    EXPECT_EQ(appValue(p, "tables"), L1("t.inc"));
    // The file name read from the INI also becomes the one the repository uses for its tables
    // script.
    EXPECT_EQ(p.repo->scriptName(RepoUnit::Tables), L1("t.inc"));

    // Without a runtime assignment: alias and version stay empty, the INI is read.
    putFile(p.mainScript(), QByteArray("<?php\r\nq7def::app(\"3.0\");\r\n?>\r\n"));
    p.app->appini_import(p.mainScript());
    EXPECT_EQ(appValue(p, "q7_alias"), QString());
    // The version statement is there, but without a runtime assignment the import doesn't take it
    // over.
    EXPECT_EQ(appValue(p, "app_version"), QString());
    EXPECT_EQ(appValue(p, "titolo"), L1("Plain title"));
    EXPECT_THROW(p.app->appini_import(p.home + L1("htdocs/missing.php")), ScriptError);
}

TEST(AppScriptsRead, VersionRule)
{
    struct C { const char *statement; bool inform; bool convert; const char *old; };
    // Versions compare as text with 3.0. An equal one passes quietly, a greater one only shows the
    // message, and a smaller or absent one runs the conversion and requests exit.
    const C cases[] = {
        {"q7def::app(\"3.0\");", false, false, ""},
        {"q7def::app(\"3.1\");", true, false, ""},
        {"q7def::app(\"2.9\");", false, true, "2.9"},
        {"q7def::app(\"10.0\");", false, true, "10.0"},   // byte order: below "3.0"
        {"// no version", false, true, ""},
    };
    for (const C &c : cases) {
        TestProject p;
        ScriptedPrompter prompts;
        PrompterScope scope(prompts);
        RecordingConversion conv;
        // app_import calls through this pointer, so conv has to outlive the call.
        p.app->conversion = &conv;
        putFile(p.mainScript(), mainScriptWith(c.statement));
        p.app->app_import(p.mainScript());
        EXPECT_EQ(prompts.texts().contains(L1("Kelvo Modrin is out of date. Upgrade it!")), c.inform) << c.statement;
        EXPECT_EQ(conv.calls.size(), c.convert ? 1 : 0) << c.statement;
        EXPECT_EQ(p.app->exitRequested, c.convert) << c.statement;
        if (c.convert) {
            // value(0) gives an empty string when nothing was recorded, so a failed count above
            // doesn't lead to an out-of-range read here.
            EXPECT_EQ(conv.calls.value(0), L1("small.php|") + L1(c.old));
            EXPECT_EQ(p.app->old_app_version, L1(c.old));
        }
        // The open runs to its end in every case.
        EXPECT_EQ(p.dm.t_modelli->totalRowCount(), 8) << c.statement;
        // No script for variables or models was set up, so these counts are the built-in entries:
        // eight models and one variable.
        EXPECT_EQ(p.dm.t_variabili_app->totalRowCount(), 1) << c.statement;
    }
}

TEST(AppScriptsRead, ViewModelsBootstrapWrittenOnlyWhenMissing)
{
    TestProject p;
    putFile(p.mainScript(), mainScriptWith("q7def::app(\"3.0\");"));
    p.app->app_import(p.mainScript());
    EXPECT_EQ(fileBytes(p.shared + L1("_q7viewmodels.prg")),
              QByteArray("<?php\r\n//1.0.0\r\n//q7def::folder(\"_tools/\");\r\n\r\n"
                         "q7def::prg('_q7viewmodels', '', '', __FILE__);\r\n\r\n?>\r\n"));
    EXPECT_EQ(fileBytes(p.shared + L1("_q7viewmodels.prf")), QByteArray("<?php\r\n\r\n?>\r\n"));
    expectPhpLintOk(p.shared + L1("_q7viewmodels.prg"));

    // A script the user changed must survive: the call reports false and the bytes stay.
    putFile(p.shared + L1("_q7viewmodels.prg"), "<?php\r\n// mine\r\n?>\r\n");
    EXPECT_FALSE(p.app->writeViewModelsBootstrap());
    EXPECT_EQ(fileBytes(p.shared + L1("_q7viewmodels.prg")), QByteArray("<?php\r\n// mine\r\n?>\r\n"));
}

TEST(AppScriptsRead, OpenFillsEveryUnitFromItsScript)
{
    TestProject p(QStringLiteral("project_small"));
    p.app->app_import(p.mainScript());
    p.app->dbtab_import();
    EXPECT_EQ(p.dm.t_menu->totalRowCount(), 4);
    // Eight built-in models plus three from the project's script.
    EXPECT_EQ(p.dm.t_modelli->totalRowCount(), 11);
    EXPECT_EQ(p.dm.t_variabili_app->totalRowCount(), 3);
    EXPECT_EQ(p.dm.t_servers->totalRowCount(), 2);
    EXPECT_EQ(p.dm.t_databases->totalRowCount(), 3);
    // Seven of the ten are system tables, loaded besides the project's three.
    EXPECT_EQ(p.dm.t_tabelle->totalRowCount(), 10);
    EXPECT_EQ(p.repo->editingCaption(), L1("Tables repository from global script"));
    EXPECT_FALSE(p.dm.menu_modified || p.dm.models_modified || p.dm.appvars_modified || p.dm.servers_modified
                 || p.dm.tables_modified || p.dm.application_modified);
}
