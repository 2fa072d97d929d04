// Form functions of a large program for the benchmarks: a definition script
// with filler functions (views, actions, expressions) and N forms of a given
// number of controls of every type (60 unless told), as the rows of t_form
// and t_controlliform and the script's bytes.
#pragma once

#include "platform/text.h"
#include "repository/program/form_defs.h"
#include "repository/program/form_script_codec.h"
#include "repository/program/form_script_writer.h"
#include "repository/tables/schema.h"
#include "repository/text/script_text.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace kvbench {

using namespace kv;
using namespace kv::forms;

// Used both in the rows' prg column and in the names of the generated functions, which have to
// agree.
inline const QString P = QStringLiteral("bigprog");

// Built on first use and then kept. The result of findTableSchema is dereferenced unchecked, so
// the table name must exist in the schema.
inline const ColumnMap &formCols()
{
    static const ColumnMap m(*findTableSchema(QStringLiteral("t_form")));
    return m;
}
inline const ColumnMap &controlCols()
{
    static const ColumnMap m(*findTableSchema(QStringLiteral("t_controlliform")));
    return m;
}

// The row must come from blankRow() of the same map, because the column's index in that map is
// used directly as the position in the row.
inline void set(const ColumnMap &m, QVariantList &row, const char *col, const QVariant &v)
{
    row[m.index(QLatin1String(col))] = v;
}
inline void set(const ColumnMap &m, QVariantList &row, const char *col, const QString &v)
{
    row[m.index(QLatin1String(col))] = v;
}

// Rows and script describe the same forms. formBytes lets a benchmark relate its time to the form
// functions alone, without the filler around them.
struct Program {
    std::vector<QVariantList> forms, controls;
    QByteArray bytes;   // the whole definition script
    qint64 formBytes = 0;   // of it, the form functions
    QString text;       // as read
};

// perForm controls per form: the containers first, their children, then the
// rest of the types in turn with typical values.
inline void addControls(Program &p, const QString &form, int perForm = 60)
{
    const ColumnMap &c = controlCols();
    const QString stage = designStage(form);
    const QString FR(kFieldRefMark), FS(kFieldSepMark), S(kSection);
    int n = 0;
    // Appends a control with the common columns filled and returns a reference into p.controls.
    // The next call may reallocate that vector, so finish with one reference before adding another
    // control. An empty parent means the form's own design stage.
    auto add = [&](const QString &type, const QString &parent, const QString &info) -> QVariantList & {
        QVariantList row = c.blankRow();
        // The running number makes names unique within a form: "table" gives tab0, "multipage"
        // mul1, "navigator" nav2. It restarts at 0 for the next form.
        const QString name = type.left(3) + QString::number(n);
        set(c, row, "prg", P);
        set(c, row, "nomeform", form);
        set(c, row, "nomecontrollo", name);
        set(c, row, "tipo", type);
        set(c, row, "parent", parent.isEmpty() ? stage : parent);
        set(c, row, "parent_info", info);
        set(c, row, "taborder", n);
        set(c, row, "left", 10 + n);
        set(c, row, "top", 20 + 2 * n);
        set(c, row, "larghezza", 100);
        set(c, row, "altezza", 20);
        set(c, row, "vocecss", QStringLiteral("css_%1").arg(n % 7));
        set(c, row, "visibile", n % 5);
        // Already advanced when the caller gets the row: the control named with 17 sees n = 18 in
        // its caption or action.
        ++n;
        p.controls.push_back(row);
        return p.controls.back();
    };
    auto &grid = add(QStringLiteral("table"), {}, {});
    set(c, grid, "riferimento", FR + QStringLiteral("orders"));
    set(c, grid, "GridOptions", QStringLiteral("1,1,1,0,1,1,0,0"));
    // Copied as a string, since the reference to the grid row may dangle after the next add().
    const QString gridName = textOf(grid, c.index(QStringLiteral("nomecontrollo")));
    auto &mp = add(QStringLiteral("multipage"), {}, {});
    set(c, mp, "extra1", QStringLiteral("One\r\nTwo\r\nThree"));
    const QString mpName = textOf(mp, c.index(QStringLiteral("nomecontrollo")));
    auto &nav = add(QStringLiteral("navigator"), {}, {});
    set(c, nav, "InsertVisible", 9999);
    set(c, nav, "DeleteConfirmMessage", QStringLiteral("Delete?"));
    // Eight grid columns. With the three containers and the six page labels they make 17 controls,
    // so a form has at least 17 even if perForm is smaller.
    for (int i = 0; i < 8; ++i) {
        // The column settings are joined with the section mark into the child's parent_info. For i
        // = 0 both numbers are "01"; the title has a comma inside its quotes.
        const QString opts = QStringLiteral("\"01\"") + S + QStringLiteral("\"%1\"").arg(i + 1, 2, 10, QLatin1Char('0')) + S
                             + QStringLiteral("\"%1\"").arg(i + 1, 2, 10, QLatin1Char('0')) + S
                             + QStringLiteral("\"Column %1, title\"").arg(i) + S + QStringLiteral("False") + S
                             + QStringLiteral("\"row\"") + S + QStringLiteral("0") + S + QStringLiteral("\"head\"");
        auto &col = add(QStringLiteral("edit"), gridName, opts);
        set(c, col, "riferimento", FR + QStringLiteral("orders") + FS + QStringLiteral("f%1").arg(i));
    }
    // i % 3 spreads the six labels over the three pages of the multipage, two on each.
    for (int i = 0; i < 6; ++i)
        set(c, add(QStringLiteral("label"), mpName, QString::number(i % 3)), "caption",
            QStringLiteral("Page label %1").arg(i));
    // Counts types tried, while n counts controls added. It advances for skipped types as well, so
    // the loop gets past frame and map instead of meeting them again and again.
    int k = 0;
    while (n < perForm) {
        const ControlTypeDef &t = controlTypes()[size_t(k++ % controlTypes().size())];
        const QString type = QLatin1String(t.type);
        if (type == QLatin1String("frame") || type == QLatin1String("map"))
            continue;
        // Stays valid to the end of the pass, as nothing else is added before the next one.
        auto &row = add(type, {}, {});
        // The caption holds quotes, a dollar sign and a brace, characters with a meaning in PHP
        // source, so the form writer and reader are exercised on them too.
        if (type == QLatin1String("label") || type == QLatin1String("button"))
            set(c, row, "caption", QStringLiteral("Caption \"%1\", with $ and }").arg(n));
        if (type == QLatin1String("edit") || type == QLatin1String("textarea") || type == QLatin1String("listbox"))
            set(c, row, "riferimento", FR + QStringLiteral("orders") + FS + QStringLiteral("code"));
        if (type == QLatin1String("listbox"))
            set(c, row, "scelte_possibili", QStringLiteral("\"a\" => \"A\",\"b\" => \"B\""));
        if (type == QLatin1String("button"))
            set(c, row, "extra1", QStringLiteral("Standard"));
        if (type == QLatin1String("image") || type == QLatin1String("htmlarea") || type == QLatin1String("document"))
            set(c, row, "extra1", QStringLiteral("12"));
        set(c, row, "azione", QStringLiteral("act_%1").arg(n % 9));
    }
}

// Builds the form and control rows first, then the script from them: views, forms, actions and
// expressions in that order. The output depends only on the two arguments, so equal calls give
// equal programs.
inline Program makeProgram(int formCount, int perForm = 60)
{
    Program p;
    const ColumnMap &f = formCols();
    for (int i = 0; i < formCount; ++i) {
        QVariantList row = f.blankRow();
        // The same name goes into the form row and its controls' nomeform column, which ties them
        // together. Names count from 0, positions from 1.
        const QString name = P + QStringLiteral("_form%1").arg(i);
        set(f, row, "prg", P);
        set(f, row, "nomeform", name);
        set(f, row, "posizione", i + 1);
        set(f, row, "left", 300);
        set(f, row, "top", 100);
        set(f, row, "larghezza", 400);
        set(f, row, "altezza", 300);
        set(f, row, "vertalign", QStringLiteral("Top"));
        set(f, row, "orizzalign", QStringLiteral("Center"));
        set(f, row, "dicitura", QStringLiteral("Form %1").arg(i));
        set(f, row, "css_body", QStringLiteral("body"));
        p.forms.push_back(row);
        addControls(p, name, perForm);
    }
    // The rest of a large program: view, action and expression functions.
    QStringList lines{QStringLiteral("<?php")};
    const QString S(kSection);
    for (int v = 0; v < 30; ++v) {
        // arg() applies to the last literal only, and replaces both of its %1 marks with the same
        // view number.
        lines << QStringLiteral("function ") + P + S + S + QStringLiteral("view%1_def($task_view%1) {").arg(v);
        for (int l = 0; l < 20; ++l)
            lines << QStringLiteral("\t$task_view%1->usa_file(\"tab%2\", \"alias%2\", \"Main\");").arg(v).arg(l);
        lines << QStringLiteral("\t\t}");
    }
    // Marks where the form functions start: one opening line and 30 views of 22 lines make 661.
    // The size must be taken before the actions are appended, or they would be counted as well.
    const qsizetype before = lines.size();
    appendFormFunctions(lines, f, p.forms, controlCols(), p.controls, {P, QString()});
    p.formBytes = scriptBytes(lines.mid(before)).size();
    // Action a calls expression a + 1, so the 300 actions use expressions 1 to 300, all of which
    // are among the 3000 written below.
    for (int a = 0; a < 300; ++a) {
        lines << QStringLiteral("function ") + P + S + S + QStringLiteral("act%1_act() {").arg(a);
        lines << QStringLiteral("\tq7act::set(\"x\", ") + P + QStringLiteral("_exp_%1());").arg(a + 1);
        lines << QStringLiteral("\t\t}");
    }
    // Expressions are numbered from 1, and each ends with a marker comment on its closing brace.
    for (int e = 1; e <= 3000; ++e) {
        lines << QStringLiteral("function ") + P + QStringLiteral("_exp_%1() {").arg(e);
        lines << QStringLiteral("\treturn \"value %1\";").arg(e);
        lines << QStringLiteral("}//|q7_fine_exp|");
    }
    lines << QStringLiteral("?>");
    p.bytes = scriptBytes(lines);
    // Decoded from the finished bytes and not joined from the lines, so the text matches what
    // reading the script gives, with CR LF line ends.
    p.text = toCrLf(decodeAnsi(p.bytes));
    return p;
}

} // namespace kvbench
