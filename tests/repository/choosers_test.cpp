/*
 * Checks the logic behind the choosers, apart from any window: the lists they offer, the item they
 * start on and the text a choice gives back. For fields, the path runs from selectorItems through
 * preselectedItem to fieldItemResult, and from an item through zoomQuery to decodifica_datatype,
 * which words its model. The repository tests build a new SelectorRepository each, and where a
 * lookup must not move the tables they compare Positions taken before and after. The rest covers
 * the nested suspension of the table definitions, names read out of scripts, the coding of SQL
 * formulas and the function documentation, with temporary folders where files are needed.
 */
#include "repository/choosers/datatype_text.h"
#include "repository/choosers/doc_index.h"
#include "repository/choosers/selector_items.h"
#include "repository/choosers/sql_formula.h"
#include "repository/choosers/table_defs_refresh.h"
#include "repository/choosers/view_models.h"
#include "repository/rules_test_support.h"
#include "repository/selector_fixture.h"

#include "platform/file_util.h"
#include "repository/text/script_text.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace kv;
using namespace kvtest;

namespace {

// A field reference is X7F, the view, X81, the field. The tests build it by hand so that they
// check the stored form itself.
const QChar X7F(0x7F);
const QChar X81(0x81);

// Flattens each item to caption|kind|source, so a whole list can be compared, and printed on
// failure, as plain text.
QStringList lines(const std::vector<SelectorItem> &items)
{
    QStringList out;
    for (const SelectorItem &i : items)
        out << (i.caption + "|" + i.kind + "|" + i.source);
    return out;
}


} // namespace

// --- decodifica_datatype -------------------------------------------------------------

TEST(DatatypeText, CasesReadThroughLookupsWithoutMovingAnything)
{
    SelectorRepository f;
    // Leaves the table on its last row, so that a lookup which goes back to the first one is
    // noticed.
    f.dm.t_tabelle->last();
    const Positions before(f.dm);
    const QString pv = programVarsView();
    // A given model is used directly and the table and field are ignored. With an empty model it
    // is looked up first: clienti_tab and cod lead to _alpha_10, shown as "_alpha_10 -
    // Alpha(C10)". A model name that is not defined is still shown, with a remark, while a missing
    // field or a variable without a model gives an empty text.
    struct Case {
        QString model, table, field, expected;
    } cases[] = {
        {"", "_q7SESSION", "utente", "_alpha_40 - Alpha(C40)"},   // session variable, empty model
        {"", pv, "v_conta", "_num_4 - Number(4)"},                // program variable
        {"", "clienti_tab", "cod", "_alpha_10 - Alpha(C10)"},     // table field
        {"_num_4", "ignored", "ignored", "_num_4 - Number(4)"},   // explicit model
        {"_alpha_99", "", "", "_alpha_99 - unknown model"},       // unknown model
        {"", "righe_tab", "num", "_num_9 - unknown model"},       // field of an unknown model
        {"", "clienti_tab", "missing", ""},                       // missing field
        {"", "no_table", "cod", ""},
        {"", "_q7SESSION", "lingua", ""},                         // variable without model
        {"", "_q7SESSION", "nobody", ""},
        {"", pv, "utente", ""},                                   // wrong kind of variable
    };
    for (const Case &c : cases)
        EXPECT_EQ(decodifica_datatype(f.dm, c.model, c.table, c.field), c.expected)
            << c.model.toStdString() << "/" << c.table.toStdString() << "/" << c.field.toStdString();
    EXPECT_TRUE(Positions(f.dm) == before);
}

// --- the Selector's list ---------------------------------------------------------------

TEST(SelectorItems, ListPerFlagCombination)
{
    SelectorRepository f;
    const QString pv = programVarsView();
    // The third part is the parameter's number, which later takes the view's place in its
    // reference.
    const QStringList params{"p_cliente|Parameter|1", "p_anno|Parameter|2"};
    // The middle part is the table for a real field and a bracketed word for a formula or SQL. It
    // is empty for orfano, as is the source, although that field does belong to a view.
    const QStringList fields{"codice|clienti_tab|clienti", "totale|[Formula]|clienti",
                             "descr_sql|[SQL]|clienti", "orfano||", "riga|righe_tab|righe"};
    const QStringList prgVars{"v_conta|Program Variable|" + pv, "v_nome|Program Variable|" + pv};
    const QStringList session{"lingua|Session Variable|_q7SESSION", "utente|Session Variable|_q7SESSION"};
    const QStringList sep{"---||"};
    // The flags stand for session variables, parameters, program variables and fields, in that
    // order, but the list has its own order: parameters, fields, program variables, session
    // variables. A separator stands between groups that have entries, so the view "nessuna", which
    // has no fields, gives the session variables with no "---" before them.
    struct Case {
        FieldChoiceRequest r;
        QStringList expected;
    } cases[] = {
        {request(true, true, true, true), params + sep + fields + sep + prgVars + sep + session},
        {request(false, false, false, true), fields},
        {request(true, false, true, false), prgVars + sep + session},
        {request(false, true, false, false), params},
        {request(false, false, false, false), {}},
        {request(false, false, false, true, "righe"), {"riga|righe_tab|righe"}},
        // with a filter, the view's field without alias is listed too
        {request(false, false, false, true, "clienti"),
         {"codice|clienti_tab|clienti", "totale|[Formula]|clienti", "descr_sql|[SQL]|clienti",
          "orfano||", "|clienti_tab|clienti"}},
        {request(true, false, false, true, "nessuna"), session},
    };
    const Positions before(f.dm);
    // Joined into one string, so a failure prints both lists in readable form.
    for (const Case &c : cases)
        EXPECT_EQ(lines(selectorItems(f.dm, c.r)).join("\n").toStdString(), c.expected.join("\n").toStdString());
    EXPECT_TRUE(Positions(f.dm) == before);
}

TEST(SelectorItems, PreselectionAndResults)
{
    SelectorRepository f;
    const auto items = selectorItems(f.dm, request(true, true, true, true));
    const QString pv = programVarsView();

    // A program variable's reference preselects it; an empty value the last choice.
    SelectorPreselection p = selectorPreselection(X7F + pv + X81 + "v_nome  ", "x", "y");
    // A marked reference wins over the last choice "x" and "y", and the spaces after the field
    // name are dropped.
    EXPECT_EQ(p.view, pv);
    EXPECT_EQ(p.field, "v_nome");
    EXPECT_EQ(items[std::size_t(preselectedItem(items, p))].caption, "v_nome");
    p = selectorPreselection("", "righe", "riga");
    EXPECT_EQ(items[std::size_t(preselectedItem(items, p))].caption, "riga");
    // An expression is no field reference, so nothing is preselected. The result is -1 and must be
    // checked before it is used as an index.
    EXPECT_EQ(preselectedItem(items, selectorPreselection("q7exp(3)", "", "")), -1);
    // A field name is cut to 80 characters, here from 100.
    EXPECT_EQ(selectorPreselection(X7F + "v" + X81 + QString(100, 'f'), "", "").field.size(), 80);

    // Results: the field reference of each kind; "---" gives nothing.
    auto find = [&](const QString &caption) {
        for (const SelectorItem &i : items)
            if (i.caption == caption)
                return i;
        // An unknown caption gives an empty item, so a wrong name in a check fails there and does
        // not read outside the list.
        return SelectorItem{};
    };
    EXPECT_EQ(fieldItemResult(find("codice")), X7F + "clienti" + X81 + "codice");
    // A parameter has no view, so its number 2 stands in that place.
    EXPECT_EQ(fieldItemResult(find("p_anno")), X7F + "2" + X81 + "p_anno");
    EXPECT_EQ(fieldItemResult(find("v_conta")), X7F + pv + X81 + "v_conta");
    EXPECT_EQ(fieldItemResult(find("utente")), X7F + "_q7SESSION" + X81 + "utente");
    EXPECT_EQ(fieldItemResult(find("---")), "");
    // The field listed without sub-items still names its view.
    EXPECT_EQ(fieldItemResult(find("orfano")), X7F + "clienti" + X81 + "orfano");
    // Takes the reference just produced back to the list: the choice must be found again even
    // though the item shows no source.
    const int orphan = preselectedItem(items, selectorPreselection(X7F + "clienti" + X81 + "orfano", "", ""));
    // Stops here if nothing was found, since -1 turned into std::size_t would index far outside
    // the list.
    ASSERT_GE(orphan, 0);
    EXPECT_EQ(items[std::size_t(orphan)].caption, "orfano");

    // The first argument is a position in viewInfoOptions, whose nine entries make 8 the last.
    // With -1, no choice, the name just lacks its ending.
    EXPECT_EQ(viewInfoResult(0, "clienti"), "q7view_mod(\"clienti\")");
    EXPECT_EQ(viewInfoResult(8, "clienti"), "q7view_rec(\"clienti\")");
    EXPECT_EQ(viewInfoResult(-1, "clienti"), "q7view_(\"clienti\")");
    EXPECT_EQ(viewInfoOptions().size(), 9u);
    // Each argument is the choice in one group, with 0 for none. A later group wins over an
    // earlier one, so 3, 0, 1 gives the third group's q7app_menus. The exception is choice 2 of
    // the second group, which stands even when the third group has one: 3, 2, 4 still gives
    // q7rnt_root.
    EXPECT_EQ(applicationInfoResult(0, 0, 5), "q7app_tables()");
    EXPECT_EQ(applicationInfoResult(1, 0, 0), "q7app_name()");
    EXPECT_EQ(applicationInfoResult(17, 0, 0), "q7app_submit()");
    EXPECT_EQ(applicationInfoResult(0, 2, 0), "q7rnt_root()");
    EXPECT_EQ(applicationInfoResult(3, 2, 4), "q7rnt_root()");   // Kelvo Runtime ends the choice
    EXPECT_EQ(applicationInfoResult(3, 13, 0), "q7app_dir_uploads()");
    EXPECT_EQ(applicationInfoResult(3, 0, 1), "q7app_menus()");  // the later group wins
    EXPECT_EQ(applicationInfoResult(0, 0, 0), "q7app_()");
    EXPECT_EQ(expressionResult(3), "q7exp(3)");
    // The bracket is left open: the result is the start of a call, not a whole one.
    EXPECT_EQ(functionResult("name"), "name(");
}

TEST(SelectorItems, ZoomArgumentsPerKind)
{
    SelectorRepository f;
    const auto items = selectorItems(f.dm, request(true, true, true, true));
    QStringList got;
    for (const SelectorItem &i : items) {
        // A new query for each item, so nothing left from the item before can get into its line.
        DatatypeQuery q;
        // No query can be made for a separator; each "-" in the expected text is one of the three.
        if (!zoomQuery(f.dm, i, q)) {
            got << "-";
            continue;
        }
        got << (q.model + "," + q.table + "," + q.field + "=" + decodifica_datatype(f.dm, q.model, q.table, q.field));
    }
    const QString pv = programVarsView();
    // Parameters and variables that have a model pass it directly, and a field passes its table
    // and real name, so the alias codice turns into cod. A formula and an SQL field pass their
    // bracketed kind as the table, which finds nothing and leaves the text after "=" empty.
    EXPECT_EQ(got.join("\n").toStdString(), QStringList({"_alpha_40,,p_cliente=_alpha_40 - Alpha(C40)",
                                "_num_4,,p_anno=_num_4 - Number(4)", "-",
                                ",clienti_tab,cod=_alpha_10 - Alpha(C10)", ",[Formula],=",
                                ",[SQL],=", ",,x=", ",righe_tab,num=_num_9 - unknown model", "-",
                                "_num_4," + pv + ",v_conta=_num_4 - Number(4)",
                                "_alpha_40," + pv + ",v_nome=_alpha_40 - Alpha(C40)", "-",
                                ",_q7SESSION,lingua=", "_alpha_40,_q7SESSION,utente=_alpha_40 - Alpha(C40)"}).join("\n").toStdString());
}

TEST(SelectorItems, ExpressionsAreCopiedInMemory)
{
    SelectorRepository f;
    copyExpressions(f.dm);
    // The expressions keep their own numbers: the gap between 1 and 3 is not closed.
    EXPECT_EQ(allOf(*f.dm.tmp_exp, "idexp"), QStringList({"1", "3"}));
    EXPECT_EQ(allOf(*f.dm.tmp_exp, "return"), QStringList({"true", "$a"}));
    // Copying again replaces the rows; were they added, there would be four.
    copyExpressions(f.dm);
    EXPECT_EQ(f.dm.tmp_exp->totalRowCount(), 2);
}

// --- block reading of the table definitions ------------------------------------------------

TEST(TableDefsRefresh, NestedPairsBalanceAndAThrowingReaderLeavesTheGridsLive)
{
    SelectorRepository f;
    TableDefsRefresh r(f.dm);
    ASSERT_EQ(r.tables().size(), 6u);
    // Counts how often the field table tells its listeners to read everything again.
    QSignalSpy resets(f.dm.t_campi, &Table::tableReset);
    r.disabilitatablerep();
    r.disabilitatablerep();
    for (Table *t : r.tables())
        EXPECT_TRUE(t->controlsDisabled()) << t->name().toStdString();
    r.abilitatablerep();
    // One resume against two suspensions: the tables stay suspended and no reset has been sent
    // yet.
    EXPECT_TRUE(f.dm.t_indicinu->controlsDisabled());
    EXPECT_EQ(resets.count(), 0);
    r.abilitatablerep();
    r.abilitatablerep();   // one too many: nothing to resume
    EXPECT_EQ(r.depth(), 0);
    for (Table *t : r.tables())
        EXPECT_FALSE(t->controlsDisabled());
    // The whole nested pair costs one reset, sent by the resume that brought the depth to 0; the
    // extra resume sent none.
    EXPECT_EQ(resets.count(), 1);

    // A stray resume inside an outer block cannot end it early.
    f.dm.t_tabelle->disableControls();   // someone else's suspension stays theirs
    try {
        TableDefsBlockRead outer(r);
        try {
            // The inner block ends while the exception leaves this scope, so the reader needs no
            // resume of its own on the error path.
            TableDefsBlockRead reader(r);
            throw std::runtime_error("reader failed");
        } catch (const std::runtime_error &) {
        }
        // The failed reader has taken back its own step and no more, so the outer block still
        // holds the tables.
        EXPECT_EQ(r.depth(), 1);
        EXPECT_TRUE(f.dm.t_campi->controlsDisabled());
        throw std::runtime_error("writer failed");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(r.depth(), 0);
    EXPECT_FALSE(f.dm.t_campi->controlsDisabled());
    // Suspensions are counted per table: the block took back the one it had added, and the one
    // made before it remains.
    EXPECT_TRUE(f.dm.t_tabelle->controlsDisabled());
    // Ends the test's own suspension before the next part begins.
    f.dm.t_tabelle->enableControls();
    // The links keep following: the master's move still ranges the details.
    {
        TableDefsBlockRead block(r);
        f.dm.t_tabelle->last();
        // "num" is a field of righe_tab, so the details moved with the master although the tables
        // are suspended.
        EXPECT_EQ(f.dm.t_campi->text("nomecampo"), "num");
    }
}

// --- view models -----------------------------------------------------------------------------

TEST(ViewModels, ExtractorsReadNamesAndFieldsInScriptOrder)
{
    // The second call differs in case, quotes and spacing and still counts. The one without
    // brackets and the one with an empty name do not.
    const QString prg = "<?php\r\nq7def::view(\"clienti_vm\", \"Read\");\r\n"
                        "Q7DEF::VIEW( 'ordini_vm' ,1);\r\nq7def::view;\r\nq7def::view(\"\");\r\n?>\r\n";
    EXPECT_EQ(viewModelNames(prg), QStringList({"clienti_vm", "ordini_vm"}));
    // A call that is never closed gives no name, even though the name itself is complete.
    EXPECT_EQ(viewModelNames("q7def::view(\"a\" no end"), QStringList());

    // Calls of usa and calcola name a field; altro does not. Where the first argument is put
    // together from pieces, its last quoted string is the field: the third line gives "nome" and
    // not "_".
    const QString views =
        "$task_clienti_vm->usa(\"codice\", \"cli\");\r\n"
        "$task_clienti_vm->calcola($_q7viewalias.\"totale\", 3);\r\n"
        "$task_clienti_vm->usa($task_clienti_vm->nome.\"_\".\"nome\",1);\r\n"
        "$task_ordini_vm->usa(\"riga\", 1);\r\n"
        "$TASK_CLIENTI_VM->USA(\"ultimo\",2);\r\n"
        "$task_clienti_vm->altro(\"no\", 1);\r\n";
    EXPECT_EQ(viewModelFields(views, "clienti_vm"), QStringList({"codice", "totale", "nome", "ultimo"}));
    EXPECT_EQ(viewModelFields(views, "Clienti_VM"), QStringList({"codice", "totale", "nome", "ultimo"}));
    EXPECT_EQ(viewModelFields(views, "ordini_vm"), QStringList({"riga"}));
    EXPECT_EQ(viewModelFields(views, "missing"), QStringList());
    // Regular-expression characters in a name are taken literally.
    const QString odd = "$task_a.b->usa(\"x\",1);\r\n$task_aXb->usa(\"y\",1);\r\n$task_a+->usa(\"z\",1);";
    // Read as a pattern, a.b would match the line of aXb too and add "y".
    EXPECT_EQ(viewModelFields(odd, "a.b"), QStringList({"x"}));
    EXPECT_EQ(viewModelFields(odd, "a+"), QStringList({"z"}));
    EXPECT_EQ(viewModelFields(odd, ".*"), QStringList());
}

TEST(ViewModels, CaricaListaChoosesThePrivateFileFirstAndNamesAMissingOne)
{
    QTemporaryDir dir;
    const QString shared = dir.path() + "/prgs/";
    // The private folder lies inside the shared one, so the two paths must be kept apart when
    // files are looked for.
    const QString priv = dir.path() + "/prgs/dev/";
    writeText(shared + "_q7viewmodels.prg", "q7def::view(\"shared_vm\");");
    writeText(shared + "view_repository.inc", "$task_shared_vm->usa(\"s\",1);");
    writeText(shared + "my_views.inc", "$task_shared_vm->usa(\"mine\",1);");
    // With no views file named, the fields come from view_repository.inc, which holds "s". Naming
    // my_views.inc below switches to "mine".
    ViewModelFolders folders{priv, shared, ""};
    EXPECT_EQ(carica_lista(kViewModelListMode, "", folders), QStringList({"shared_vm"}));
    EXPECT_EQ(carica_lista("campi", "shared_vm", folders), QStringList({"s"}));
    folders.viewsFile = "my_views.inc";
    EXPECT_EQ(carica_lista("campi", "shared_vm", folders), QStringList({"mine"}));

    // Written in capitals on purpose: the file must be found whatever its case, and it now hides
    // the shared one.
    writeText(priv + "_Q7VIEWMODELS.PRG", "q7def::view(\"private_vm\");");
    EXPECT_EQ(carica_lista(kViewModelListMode, "", folders), QStringList({"private_vm"}));

    folders.viewsFile = "absent.inc";
    try {
        carica_lista("campi", "shared_vm", folders);
        FAIL() << "no error";
    } catch (const FileError &e) {
        // The file is in neither folder, and the message gives the shared path in full.
        EXPECT_TRUE(e.message().contains(shared + "absent.inc")) << e.message().toStdString();
    }
    // A name that leads out of the folders is refused with the same kind of error.
    folders.viewsFile = "../outside.inc";
    EXPECT_THROW(carica_lista("campi", "x", folders), FileError);
    // No folders: nothing is read from the working folder.
    EXPECT_THROW(carica_lista(kViewModelListMode, "", ViewModelFolders{}), FileError);

    SelectorRepository f;
    // This repository names no views file, so the default name above applies.
    EXPECT_EQ(viewModelFolders(f.dm, priv, shared).viewsFile, "");
}

// --- SQL formula lines ---------------------------------------------------------------------

TEST(SqlFormula, CodecBothWays)
{
    const QString total = X7F + QString("total");
    // sql and init are the two stored columns. With text, init is the number of parts, one to a
    // line: a plain number is an expression and a marked name is a field. Without text, init is
    // the expression that holds the SQL code, so 7 gives mode S, while 0 is an empty formula in
    // mode C. The last member is what encoding gives back, which differs from the input where
    // parts are dropped: "0" and "5" with 2 become "5" with 1.
    struct Case {
        QString sql;
        int init;
        QChar mode;
        QVector<SqlFormulaPart> parts;
        SqlFormulaColumns written;   // OK without changes
    } cases[] = {
        {"3\r\n" + total + "\r\n", 2, 'C', {{false, 3, ""}, {true, 0, "total"}}, {"3\r\n" + total + "\r\n", 2}},
        {"", 7, 'S', {}, {"", 7}},
        {"", 0, 'C', {}, {"", 0}},
        {"0\r\n5\r\n", 2, 'C', {{false, 0, ""}, {false, 5, ""}}, {"5\r\n", 1}},   // a part without expression is dropped
        {"4\r\n\r\n", 2, 'C', {{false, 4, ""}, {false, 0, ""}}, {"4\r\n", 1}},    // an empty line
        {"9", 1, 'C', {{false, 9, ""}}, {"9\r\n", 1}},                           // last line without its end
    };
    for (const Case &c : cases) {
        const SqlFormula f = decodeSqlFormula(c.sql, c.init);
        EXPECT_EQ(f.mode, c.mode) << c.sql.toStdString();
        EXPECT_EQ(f.parts, c.parts) << c.sql.toStdString();
        EXPECT_EQ(encodeSqlFormula(f), c.written) << c.sql.toStdString();
    }
    // Switching a CONCAT formula to SQL code with expression 9.
    SqlFormula f = decodeSqlFormula("3\r\n", 1);
    // The mode decides what is written: part 3 is still in the formula but is left out, and the
    // number column now holds expression 9.
    f.mode = 'S';
    f.codeExpression = 9;
    EXPECT_EQ(encodeSqlFormula(f), (SqlFormulaColumns{"", 9}));
    // The stored number is kept as partCount too, even though this formula has no parts.
    EXPECT_EQ(decodeSqlFormula("", 7).partCount, 7);

    try {
        // "total" lacks the mark that would make it a field, so the line is rejected and named in
        // the message.
        decodeSqlFormula("3\r\ntotal\r\n", 2);
        FAIL() << "no error";
    } catch (const SqlFormulaError &e) {
        EXPECT_EQ(e.message(), "Invalid SQL formula line 'total': neither an expression number nor a field");
    }
    // Too large for a 32-bit int, so it must be an error and not a different expression number.
    EXPECT_THROW(decodeSqlFormula("99999999999\r\n", 1), SqlFormulaError);
}

// --- function documentation -------------------------------------------------------------------

TEST(DocIndex, PatternCenterAndPage)
{
    // The first pair of group paragraph and heading is taken, whatever the case of the tags, so
    // the later "a" and "b" are ignored.
    const DocEntry e = parseDocEntry(u"x<P>(str)</p><H3>q7pad</h3><p>(a)</p><h3>b</h3>");
    EXPECT_TRUE(e.found);
    EXPECT_EQ(e.group, "str");
    EXPECT_EQ(e.name, "q7pad");
    // A group with a space in it does not count, but the search goes on: in the next check the
    // following pair is found. The group may be empty, the heading must be closed.
    EXPECT_FALSE(parseDocEntry(u"<p>(a b)</p><h3>x</h3>").found);
    EXPECT_TRUE(parseDocEntry(u"<p>(a b)</p><h3>x</h3><p>()</p><h3>y</h3>").found);
    EXPECT_EQ(parseDocEntry(u"<p>()</p><h3>y</h3>").name, "y");
    EXPECT_FALSE(parseDocEntry(u"<p>(a)</p><h3>").found);

    // The cut runs from the first opening tag to the last closing one, so the "c" between the two
    // blocks goes as well. With a tag missing, or the two in the wrong order, the text stays as it
    // is.
    EXPECT_EQ(withoutCenter("a<center>b</CENTER>c<Center>d</center>e"), "ae");
    EXPECT_EQ(withoutCenter("a<center>b"), "a<center>b");
    EXPECT_EQ(withoutCenter("a</center>b<center>"), "a</center>b<center>");
    // The page's head is replaced: the base address lets relative links work from the page's own
    // place, and the style sheet is added. The body tag keeps its attributes.
    EXPECT_EQ(documentationPage("<html><head></head><BODY class=\"x\">a<center>nav</center>b</body></html>",
                                "file:///doc/f.html"),
              "<html><head><base href=\"file:///doc/f.html\"><link rel=\"stylesheet\" type=\"text/css\" "
              "href=\"kvdoc.css\"></head><BODY class=\"x\">ab</body></html>");
    // A text without head or body is not lost; it is put after the new head.
    EXPECT_EQ(documentationPage("plain", "u"),
              "<html><head><base href=\"u\"><link rel=\"stylesheet\" type=\"text/css\" href=\"kvdoc.css\"></head>plain</html>");
}

TEST(DocIndex, FolderIndexGroupsAndFindText)
{
    QTemporaryDir dir;
    const QString runtime = writeDocumentation(dir.path());
    const QString folder = documentationFolder(runtime);
    EXPECT_EQ(folder, dir.path() + "/htdocs/doc/");
    // No runtime gives no folder, and not a relative path that would depend on the working folder.
    EXPECT_EQ(documentationFolder(""), "");

    const DocIndex index = buildDocIndex(folder);
    // The list starts with an empty group, which has no functions of its own.
    EXPECT_EQ(index.groups, QStringList({"", "app", "string"}));
    EXPECT_EQ(index.names, QStringList({"q7app_root", "q7app_tables", "q7str_pad"}));
    EXPECT_EQ(index.functionsOf("app"), QStringList({"q7app_root", "q7app_tables"}));
    EXPECT_EQ(index.functionsOf("string"), QStringList({"q7str_pad"}));   // not the sub-folder's
    EXPECT_EQ(index.functionsOf(""), QStringList());
    EXPECT_EQ(index.groupOf.value("q7str_pad"), "string");
    EXPECT_EQ(index.pageFile("q7str_pad"), folder + "q7str_pad.html");
    // A name that leads out of the folder gives no file.
    EXPECT_EQ(index.pageFile("../kelvo"), "");

    EXPECT_EQ(findDocFunctions(index, "tables"), QStringList({"q7app_tables"}));
    EXPECT_EQ(findDocFunctions(index, "blanks"), QStringList({"q7str_pad"}));   // the page's text
    EXPECT_EQ(findDocFunctions(index, "BLANKS"), QStringList());                // case-sensitive
    // No function name contains "Index", so this hit comes from the text of the page.
    EXPECT_EQ(findDocFunctions(index, "Index"), QStringList({"q7app_root"}));

    // Without a folder the index is still usable: it has the empty group and no names.
    const DocIndex none = buildDocIndex("");
    EXPECT_EQ(none.groups, QStringList({""}));
    EXPECT_TRUE(none.names.isEmpty());
}
