// Faults of the script readers and writers on small hand-written scripts:
// names that are no PHP names, values read as PHP reads them, control lines
// in any order, and the written fixtures passing `php -l`.
#include "app_scripts_support.h"

#include "repository/app/main_script.h"
#include "repository/program/program_script.h"
#include "repository/program/program_script_rows.h"

#include <QDirIterator>

using namespace kv;
using namespace kvtest;
using T = ProgramTable;

namespace {

// Goes twice between the program name and the object name in the function names built below, so
// form "f" of program P gets a function named P, two signs, then f_form_def.
const QString SEC = QString(kSection);

QString prgOf(const QString &program, const QString &decls)
{
    return "<?php\r\nq7def::prg(" + quote(program) + ", \"\", \"\", __FILE__);\r\n" + decls + "?>\r\n";
}

// Both scripts go through the parser in one call, the declarations as the .prg and the functions
// as the .prf. The file names derived from the program are what a ScriptError is expected to
// report, for example "1abc.prg".
ProgramRows read(const QString &program, const QString &decls, const QString &prf)
{
    ProgramReadOptions o;
    o.program = program;
    o.prgFile = program + ".prg";
    o.prfFile = program + ".prf";
    return parseProgramScripts(prgOf(program, decls), "<?php\r\n" + prf + "?>\r\n", o);
}

int col(T t, const char *c) { return programColumn(t, c); }

// A form function of program P, form "f", with the given body lines.
QString formFunction(const QString &body)
{
    return "function P" + SEC + SEC + "f_form_def($form_f) {\r\n\t$form_f->titolo(\"T\");\r\n"
           "\t$form_f->x(1);\r\n\t$form_f->y(1);\r\n\t$form_f->altezza(1);\r\n\t$form_f->larghezza(1);\r\n"
        + body + "\t}\r\n";
}

const QString kFormDecl = "q7def::form(\"f\", \"\", False, \"true\", false);\r\n";

QString controlDecl(const char *name, const char *type)
{
    // Both arguments are given to a single arg() call, so they are substituted in one pass and the
    // name fills both places marked %1.
    return QStringLiteral("\t$ctrl_%1 = $form_f->ctrldef(\"%1\", \"%2\", \"\", \"\", \"\");\r\n")
        .arg(QLatin1String(name), QLatin1String(type));
}

QString geometry(const char *name)
{
    // Gives a control its position and size, all set to 1. A test that needs another x must write
    // the four calls itself, as the number cases do, or the control would get two x lines.
    QString out;
    for (const char *call : {"x", "y", "larghezza", "altezza"})
        out += QStringLiteral("\t\t$ctrl_%1->%2(1);\r\n").arg(QLatin1String(name), QLatin1String(call));
    return out;
}

// Writes the rows' scripts into a temporary folder and runs `php -l` on both.
void expectWrittenScriptsParse(const ProgramRows &rows)
{
    // The fixed file names serve any program name, because php -l checks the syntax of a file
    // without running it. For the same reason the classes the scripts call need not exist.
    QTemporaryDir dir;
    const ProgramScripts s = writeProgramScripts(rows);
    for (const auto &[name, bytes] : {std::pair{"P.prg", s.prgBytes()}, std::pair{"P.prf", s.prfBytes()}}) {
        const QString path = dir.filePath(QLatin1String(name));
        putFile(path, bytes);
        expectPhpLintOk(path);
    }
}

// Returns a pointer into the rows passed in, valid only while they live and their control table is
// unchanged. The name is compared case-sensitively, and nullptr means no row carries it.
const QVariantList *control(const ProgramRows &rows, const char *name)
{
    for (const QVariantList &r : rows[T::Controlliform])
        if (rowText(r, col(T::Controlliform, "nomecontrollo")) == QLatin1String(name))
            return &r;
    return nullptr;
}

} // namespace

// A name that is no PHP name would be written into function and variable
// names, and the whole script would then fail to parse: refused at read
// (file, line and name) and at write (the object).
TEST(PhpNames, NamesThatAreNoPhpNamesAreRefusedAtRead)
{
    struct Case {
        const char *what;
        QString program, decls, prf, name;
        // Where the error must point: 2 for the program name, 3 for a declaration in the .prg, and
        // 8 for the first body line of the form function in the .prf.
        int line;
        const char *file;
    };
    const Case cases[] = {
        {"view with a blank and a dash", "P", "q7def::view(\"a-b c\", false, \"\", \"\", 0, 0);\r\n", "", "a-b c", 3, "P.prg"},
        {"view with blanks around", "P", "q7def::view(\" sp \", false, \"\", \"\", 0, 0);\r\n", "", " sp ", 3, "P.prg"},
        {"action with a dollar", "P", "q7def::act(\"x$y\");\r\n", "", "x$y", 3, "P.prg"},
        {"protocol with a dot", "P", "q7def::protocol(\"p.q\", \"x\");\r\n", "", "p.q", 3, "P.prg"},
        {"form with a blank", "P", "q7def::form(\"f g\", \"\", False, \"true\", false);\r\n", "", "f g", 3, "P.prg"},
        {"program starting with a digit", "1abc", "", "", "1abc", 2, "1abc.prg"},
        {"program with a dollar", "a$b", "", "", "a$b", 2, "a$b.prg"},
        {"file name of a copy starting with a digit", "2copy", "", "", "2copy", 2, "2copy.prg"},
        {"control with a blank", "P", kFormDecl,
         formFunction("\t$form_f->ctrldef(\"c d\", \"label\", \"\", \"\", \"\");\r\n"), "c d", 8, "P.prf"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            // The case is recognised by the beginning of its label. If the label were reworded,
            // the case would run through read() instead and still pass, but the script would then
            // declare "2copy" itself and the difference between file name and declared name would
            // go untested.
            if (QLatin1String(c.what).startsWith(QLatin1String("file name of a copy"))) {
                // The script declares the program it was copied from.
                ProgramReadOptions o;
                o.program = c.program;
                o.prgFile = c.program + ".prg";
                o.prfFile = c.program + ".prf";
                // The script declares the valid name "orders" while the options say "2copy", so
                // the expected refusal can only come from the name in the options.
                parseProgramScripts(prgOf("orders", ""), "<?php\r\n?>\r\n", o);
            } else {
                read(c.program, c.decls, c.prf);
            }
            // Reached only when nothing was thrown; without it a bad name that is accepted would
            // pass silently.
            ADD_FAILURE() << "read without an error";
        } catch (const ScriptError &e) {
            EXPECT_EQ(e.file(), QLatin1String(c.file));
            EXPECT_EQ(e.line(), c.line);
            EXPECT_TRUE(e.message().contains("\"" + c.name + "\" is not a PHP name")) << e.text().toStdString();
        }
    }
    // Accented names and generated names with the section sign are PHP names.
    const QString accented = decodeAnsi("caf\xE9_\xA7x");
    const ProgramRows rows = read(decodeAnsi("P\xE8"), "q7def::view(" + quote(accented) + ", false, \"\", \"\", 0, 0);\r\n", "");
    EXPECT_EQ(rowText(rows[T::Task][0], col(T::Task, "nome")), accented);
    expectWrittenScriptsParse(rows);
    EXPECT_TRUE(isPhpName(u"_a1"));
    EXPECT_FALSE(isPhpName(u"9a"));
    // A tail may begin with a digit, since it continues a name already begun, but it may not be
    // empty.
    EXPECT_TRUE(isPhpNameTail(u"9a"));
    EXPECT_FALSE(isPhpNameTail(u""));
    EXPECT_FALSE(isPhpName(u"a\u4E00")) << "no byte of the code page";
}

TEST(PhpNames, NamesThatAreNoPhpNamesAreRefusedAtWrite)
{
    // A valid program with one view, one action and one control, so row 0 exists in each table the
    // cases below change.
    const ProgramRows good = read("P", kFormDecl + "q7def::view(\"v\", false, \"\", \"\", 0, 0);\r\nq7def::act(\"a\");\r\n",
                                  formFunction(controlDecl("c", "label") + geometry("c")) + "function P" + SEC + SEC
                                      + "a_act($q7exe) {\r\n\t} //|q7_fine_act|\r\n");
    struct Case {
        const char *what;
        T table;
        const char *column;
        const char *name;
        const char *object;
    };
    const Case cases[] = {
        {"view", T::Task, "nome", "a-b c", "view \"a-b c\""},
        {"action", T::Azioni, "azione", "x$y", "action \"x$y\""},
        {"control", T::Controlliform, "nomecontrollo", "c d", "control \"c d\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from a fresh copy, so exactly one name is bad and the object named in
        // the message must be that one.
        ProgramRows rows = good;
        rows[c.table][0][col(c.table, c.column)] = QString::fromLatin1(c.name);
        try {
            writeProgramScripts(rows);
            ADD_FAILURE() << "written without an error";
        } catch (const ScriptError &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.object))) << e.text().toStdString();
            EXPECT_TRUE(e.message().contains("not a PHP name")) << e.text().toStdString();
        }
    }
    // The rows are valid here; only the program name given in the write options is bad, so that
    // name has to be checked too.
    ProgramWriteOptions o;
    o.program = "1abc";
    EXPECT_THROW(writeProgramScripts(good, o), ScriptError);
    // Shows that the untouched rows do write and parse, so the refusals above come from the
    // changed names and not from the base program.
    expectWrittenScriptsParse(good);
}

// Values read as PHP reads them.
TEST(PhpValues, ValuesReadAsPhpReadsThem)
{
    struct Case {
        const char *what;
        // Appended directly to "$ctrl_e", so it has to start with the arrow.
        QString line;            // a line of control "e" (an edit, or a document for path)
        const char *type;
        const char *column;
        QVariant expected;
        const char *written;     // what the writer gives back (nullptr: the line is not written)
    };
    const Case cases[] = {
        {"pswd(false) is off", "->pswd(false);", "edit", "boolean1", false, nullptr},
        {"pswd(0) is off", "->pswd(0);", "edit", "boolean1", false, nullptr},
        {"pswd(\"\") is off", "->pswd(\"\");", "edit", "boolean1", false, nullptr},
        {"pswd(true) is on", "->pswd(true);", "edit", "boolean1", true, "->pswd(true);"},
        {"pswd() is on", "->pswd();", "edit", "boolean1", true, "->pswd(true);"},
        {"document path() is kept", "->path();", "document", "extra1", QString(), "->path(P_exp_());"},
        {"document path of an expression", "->path(P_exp_4());", "document", "extra1", QStringLiteral("4"),
         "->path(P_exp_4());"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramRows rows = read("P", kFormDecl,
                                      formFunction(controlDecl("e", c.type) + geometry("e") + "\t\t$ctrl_e" + c.line + "\r\n"));
        const QVariantList *r = control(rows, "e");
        ASSERT_NE(r, nullptr);
        const QVariant v = r->at(col(T::Controlliform, c.column));
        // The expected value's type selects the comparison. The cell is converted before it is
        // compared, so the test fixes its meaning and not its stored type: a 0 in the cell would
        // count as false.
        if (c.expected.typeId() == QMetaType::Bool)
            EXPECT_EQ(v.toBool(), c.expected.toBool());
        else
            EXPECT_EQ(v.toString(), c.expected.toString());
        const QString prf = writeProgramScripts(rows).prf.join("\n");
        // When no line is expected, the input line itself is searched for and must be absent:
        // after reading pswd(0), the text "$ctrl_e->pswd(0);" may not appear in the .prf.
        const QString written = "$ctrl_e" + QString(c.written ? c.written : c.line);
        EXPECT_EQ(prf.contains(written), c.written != nullptr) << prf.toStdString();
        expectWrittenScriptsParse(rows);
    }

    // Numbers written as PHP integer literals.
    struct Number {
        const char *text;
        int value;
    };
    // A leading 0 or 0o means octal, so 010 is 8 and 0o17 is 8 + 7 = 15; 0x1F is 16 + 15 = 31 and
    // 0b101 is 4 + 1 = 5. Underscores between digits are dropped, and a minus sign applies to the
    // octal value, giving -8.
    const Number numbers[] = {{"010", 8}, {"0o17", 15}, {"0x1F", 31}, {"0b101", 5}, {"1_000", 1000},
                              {"-010", -8}, {"0", 0}, {"42", 42}};
    for (const Number &n : numbers) {
        SCOPED_TRACE(n.text);
        EXPECT_EQ(phpInt(QString::fromLatin1(n.text)), n.value);
        // The same literal is also read through whole scripts, as the first argument of par, which
        // ends up in "id", and as the control's x, which ends up in "left". This shows that both
        // paths follow the rules of phpInt.
        const ProgramRows rows = read("P", kFormDecl + "q7def::par(" + QLatin1String(n.text) + ", \"p\", \"m\");\r\n",
                                      formFunction(controlDecl("e", "edit") + "\t\t$ctrl_e->x(" + QLatin1String(n.text)
                                                   + ");\r\n\t\t$ctrl_e->y(1);\r\n\t\t$ctrl_e->larghezza(1);\r\n"
                                                     "\t\t$ctrl_e->altezza(1);\r\n"));
        EXPECT_EQ(rowInt(*control(rows, "e"), col(T::Controlliform, "left")), n.value);
        EXPECT_EQ(rowInt(rows[T::Parametri][0], col(T::Parametri, "id")), n.value);
    }
    // Each breaks one rule: 8 is no octal digit, 0x has no digits after it, an underscore must
    // stand singly between two digits, 2 is no binary digit, a quoted number is a string, and 1e3
    // is a float in PHP.
    for (const char *bad : {"08", "0x", "1__0", "_1", "1_", "0b2", "\"10\"", "1e3"}) {
        qint64 v = 0;
        EXPECT_FALSE(tryPhpInt(QString::fromLatin1(bad), v)) << bad;
    }

    // A commented-out version line above the real one declares nothing.
    const QString main = "<?php\r\n// q7def::app(\"2.0\");\r\n/* $kvrnt = \"/old/kvrnt.php\"; */\r\n"
                         "$kvrnt = \"/rt/kvrnt.php\";\r\nq7def::app(\"3.0\");\r\n?>\r\n";
    const MainScriptInfo info = parseMainScript(main);
    EXPECT_EQ(info.version, "3.0");
    EXPECT_EQ(info.runtimeFolder, "/rt");
}

TEST(PhpValues, ACommentedVersionLineDoesNotForceConversion)
{
    // Declared before the project, so it is destroyed after it and the pointer stored in the app
    // stays valid. It converts nothing, but counts the call and reports success, so an unwanted
    // conversion shows up in runs.
    struct Recorder : ConversionRunner {
        int runs = 0;
        bool convert(const QString &, const QString &) override { return ++runs, true; }
    } conversion;
    TestProject p(QStringLiteral("project_small"));
    p.app->conversion = &conversion;
    const QString path = p.mainScript();
    QString text = readScriptText(path);
    // Puts a commented 2.0 declaration on its own line above the real one, which keeps its
    // version. The text is encoded back to the code page before it is saved.
    text.replace("q7def::app(", "// q7def::app(\"2.0\");\r\nq7def::app(");
    putFile(path, encodeAnsi(text));
    p.app->appini_import(path);
    EXPECT_EQ(conversion.runs, 0);
    EXPECT_FALSE(p.app->exitRequested);
}

// A property line belongs to the control its variable names, wherever it
// stands in the form function.
TEST(ControlLines, LinesInAnyOrderInsideTheirFormFunction)
{
    // The reference layout, with every property line directly after the declaration of its own
    // control.
    const QString ordered = controlDecl("a", "label") + geometry("a") + "\t\t$ctrl_a->label(\"A\");\r\n"
                            + controlDecl("b", "edit") + geometry("b") + "\t\t$ctrl_b->pswd(true);\r\n";
    struct Case {
        const char *what;
        QString body;
    };
    // Both bodies still declare a before b. The tables are compared as a whole, rows in order, so
    // swapping the declarations would break the comparison even if each line reached the right
    // control.
    const Case cases[] = {
        {"a line after a later declaration",
         controlDecl("a", "label") + geometry("a") + controlDecl("b", "edit") + geometry("b")
             + "\t\t$ctrl_a->label(\"A\");\r\n\t\t$ctrl_b->pswd(true);\r\n"},
        {"lines before their declaration",
         "\t\t$ctrl_b->pswd(true);\r\n" + geometry("b") + controlDecl("a", "label") + geometry("a")
             + "\t\t$ctrl_a->label(\"A\");\r\n" + controlDecl("b", "edit")},
    };
    const ProgramRows want = read("P", kFormDecl, formFunction(ordered));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramRows rows = read("P", kFormDecl, formFunction(c.body));
        ASSERT_EQ(rows[T::Controlliform].size(), 2u);
        EXPECT_EQ(rows[T::Controlliform], want[T::Controlliform]);
        // Equality with the reference would also hold if both readings lost the same line, so the
        // two properties that were moved are checked by value as well.
        EXPECT_EQ(rowText(*control(rows, "a"), col(T::Controlliform, "caption")), "A");
        EXPECT_TRUE(rowBool(*control(rows, "b"), col(T::Controlliform, "boolean1")));
        expectWrittenScriptsParse(rows);
    }
    // A line of a control declared nowhere in the function is still refused.
    EXPECT_THROW(read("P", kFormDecl, formFunction(controlDecl("a", "label") + geometry("a") + "\t\t$ctrl_z->x(1);\r\n")),
                 ScriptError);
}

// What the writer makes of every fixture program parses.
TEST(WrittenScripts, EveryFixtureProgramWritesScriptsThatPassPhpLint)
{
    struct Fixture {
        const char *folder, *program;
    };
    const Fixture fixtures[] = {{"program_full", "orders"}, {"program_forms", "ordini"},
                                {"project_small/prgs", "_q7viewmodels"}};
    // One folder serves all fixtures because their program names differ; two fixtures with the
    // same name would overwrite each other's files.
    QTemporaryDir dir;
    for (const Fixture &f : fixtures) {
        SCOPED_TRACE(f.program);
        const QString base = fixturePath(QLatin1String(f.folder) + QLatin1Char('/') + QLatin1String(f.program));
        ProgramReadOptions o;
        o.program = QLatin1String(f.program);
        const ProgramRows rows = parseProgramScripts(readScriptText(base + ".prg"), readScriptText(base + ".prf"), o);
        const ProgramScripts s = writeProgramScripts(rows);
        for (const auto &[ext, bytes] : {std::pair{".prg", s.prgBytes()}, std::pair{".prf", s.prfBytes()}}) {
            const QString path = dir.filePath(QLatin1String(f.program) + QLatin1String(ext));
            putFile(path, bytes);
            expectPhpLintOk(path);
        }
    }
}

// What the round-trip tool writes from every fixture project and the demo
// project parses.
TEST(WrittenScripts, EveryProjectTheRoundTripToolWritesPassesPhpLint)
{
    const QString demo = QStringLiteral(KV_FIXTURES "/../../demo");
    for (const QString &project : {fixturePath(QStringLiteral("project_small")), fixturePath(QStringLiteral("project_nav")), demo}) {
        SCOPED_TRACE(project.toStdString());
        // The tool runs on a copy in one folder and writes to another, so the fixtures stay
        // unchanged and the scan below finds only what the tool wrote.
        QTemporaryDir work, out;
        const QString home = work.path() + QStringLiteral("/p/");
        copyFolder(project, home);
        deleteFolder(home + QStringLiteral("prgs/__source__"));
        // The first main script by name is used. The check that follows must stop the test on an
        // empty list, because front() needs an element.
        const QStringList mains = QDir(home + QStringLiteral("htdocs")).entryList({QStringLiteral("*.php")}, QDir::Files);
        ASSERT_FALSE(mains.isEmpty());
        QString err;
        ASSERT_EQ(runRoundtripTool({home + QStringLiteral("htdocs/") + mains.front(), QStringLiteral("supervisor"), out.path()}, err), 0)
            << err.toStdString();
        // Counts the checked files, since a tool that wrote nothing would leave the loop without a
        // single check. Each project must yield at least four scripts.
        int scripts = 0;
        QDirIterator it(out.path(), {QStringLiteral("*.php"), QStringLiteral("*.prg"), QStringLiteral("*.prf"), QStringLiteral("*.inc")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            expectPhpLintOk(it.next());
            ++scripts;
        }
        EXPECT_GT(scripts, 3);
    }
}
