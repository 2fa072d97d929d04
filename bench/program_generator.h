// A large generated program for the benchmarks: `scale` steps of 60 views
// of 40 fields, 400 actions of 25 operations and 5000 expressions (about
// 5 MB of scripts per step), as the rows of the sixteen per-program tables.
#pragma once

#include "platform/text.h"
#include "repository/program/operations.h"
#include "repository/program/program_script.h"
#include "repository/program/program_script_actions.h"

#include <QString>
#include <QVariant>

#include <initializer_list>
#include <utility>

namespace kvbench {

using namespace kv;
using T = ProgramTable;

// Builds one table row from column name and value pairs, so callers need not know column
// positions. Columns that aren't named keep whatever RowBuilder starts them with.
inline QVariantList row(T t, std::initializer_list<std::pair<const char *, QVariant>> values)
{
    RowBuilder b(t);
    for (const auto &[name, v] : values) {
        const int c = programColumn(t, name);
        // A QVariant made from a string literal holds a QString, so literals and built names all
        // go through text(). Numbers, booleans and the null QVariant that non-calculated fields
        // pass for init are stored as they are.
        if (v.typeId() == QMetaType::QString)
            b.text(c, v.toString());
        else
            b.values()[c] = v;
    }
    return b.take();
}

// A program of `scale` steps: 60 views of 40 fields, 400 actions of 25
// operations and 5000 expressions per step.
inline ProgramRows generate(int scale, const QString &P = QStringLiteral("big"))
{
    // A field reference is put together as F, view name, S, field name; the update and call
    // operations below rely on that order.
    const QString F = QString(kFieldRefMark), S = QString(kFieldSepMark);
    ProgramRows rows;
    rows[T::Programmi].push_back(row(T::Programmi, {{"nome", P}, {"ref", "a0"}, {"tipo", "Batch"},
                                                     {"note", "A generated program."}}));
    // The variables don't grow with scale: there are always twenty, var000 to var019, zero-padded
    // to three digits. The aggregate rows below store into var001, so it has to stay among them.
    for (int i = 0; i < 20; ++i)
        rows[T::Variabili].push_back(row(T::Variabili, {{"prg", P}, {"alias", QString("var%1").arg(i, 3, 10, QChar('0'))},
                                                        {"picture", "num"}}));
    const int views = 60 * scale, actions = 400 * scale, exps = 5000 * scale;
    // Wraps any non-negative number into 1..exps, the idexp values written by the last loop, so no
    // reference dangles. With scale 1, e(1) is 2, e(4999) is 5000 and e(5000) is 1 again. A
    // negative k could give zero or less. At scale 0 the loops that call it don't run, so nothing
    // divides by zero.
    auto e = [&](int k) { return (k % exps) + 1; };
    for (int v = 1; v <= views; ++v) {
        const QString V = QString("view%1").arg(v);
        rows[T::Task].push_back(row(T::Task, {{"prg", P}, {"id", v}, {"nome", V}, {"righevis", 10}, {"matchpos", 0},
                                              {"post_auto", false}, {"righevisexp", 0}, {"autoaggregate", true},
                                              {"customwhereexp", e(v)}, {"prepared_read", true},
                                              {"prepared_write", false}}));
        // Indexed by t - 1: table 1 is the Main one, 2 and 3 are Links and 4 is the View.
        const char *kinds[] = {"Main", "Link", "Link", "View"};
        for (int t = 1; t <= 4; ++t) {
            QVariantList r = row(T::UsaFile, {{"prg", P}, {"idtask", v}, {"idriga", t}, {"tipo", kinds[t - 1]},
                                              {"tabella", QString("table%1").arg(t)}, {"con_nome", QString("t%1").arg(t)},
                                              {"chiave", "pk"}});
            // The fourth row, of kind View, leaves these three expression columns as row() made
            // them instead of setting them to 0.
            if (t < 4) {
                r[programColumn(T::UsaFile, "chiave_exp")] = 0;
                r[programColumn(T::UsaFile, "dbname_exp")] = 0;
                r[programColumn(T::UsaFile, "tablename_exp")] = 0;
            }
            rows[T::UsaFile].push_back(r);
        }
        // Only the two Link tables get ranges, on key1 and key2, which makes four rows per view.
        // In view 1 the lower bounds are expressions 3 and 4.
        for (int t = 2; t <= 3; ++t)
            for (int j = 1; j <= 2; ++j)
                rows[T::Union].push_back(row(T::Union, {{"prg", P}, {"idtask", v}, {"idrigatab", t}, {"idcampo", j},
                                                        {"campo", QString("key%1").arg(j)}, {"rangemin", e(v + j)},
                                                        {"rangemax", 0}, {"not", 0}, {"like", 0}}));
        for (int f = 1; f <= 40; ++f) {
            // Every fifth field is calculated, 8 of the 40. Those have no table and take an init
            // expression, 6 for field 5. The others spread over aliases t1 to t3: field 1 is in
            // t2, field 2 in t3, field 3 in t1.
            const bool calc = f % 5 == 0;
            rows[T::Select].push_back(row(T::Select, {{"prg", P}, {"idtask", v}, {"idcampo", f},
                                                      {"tipo", calc ? "Calculated" : "Select"},
                                                      {"con_nome", QString("field%1").arg(f)},
                                                      {"tabella", calc ? QString() : QString("t%1").arg(1 + f % 3)},
                                                      {"campo", QString("column%1").arg(f)}, {"init", calc ? QVariant(e(f)) : QVariant()},
                                                      {"rangemin", 0}, {"rangemax", e(f)}, {"not", 0}, {"like", 0}}));
        }
        // field5 is the first calculated field, so the sum needs the rule above to keep making it
        // one.
        rows[T::Aggreg].push_back(row(T::Aggreg, {{"prg", P}, {"idtask", v}, {"operatore", "SUM"},
                                                  {"campo_view", "field5"}, {"result_view", "prg"}, {"result_var", "var001"}}));
    }
    for (int a = 0; a < actions; ++a) {
        const QString A = QString("a%1").arg(a);
        rows[T::Azioni].push_back(row(T::Azioni, {{"prg", P}, {"azione", A}, {"fine", a % 10 == 0 ? "a1" : ""}}));
        // Actions go round the views, so the name always exists: with 60 views, action 59 uses
        // view60 and action 60 is back at view1.
        const QString view = QString("view%1").arg(1 + a % views);
        for (int k = 1; k <= 25; ++k) {
            // A new row each time, so what one case sets doesn't carry over into the next
            // operation.
            ops::OperationRow o;
            o.id = k;
            // Multiples of 3 fall only in cases 0 and 3, so just updates and messages carry a
            // second expression.
            o.exp2 = k % 3 == 0 ? e(a + k) : 0;
            // The six kinds take turns; over 25 operations the program call comes up five times
            // and the others four.
            switch (k % 6) {
            case 0:
                o.kind = ops::kUpdate;
                o.q7ref = F + view + S + "field1";
                o.exp1 = e(a * 7 + k);
                break;
            case 1:
                o.kind = ops::kCallProgram;
                o.q7ref = "other";
                o.callparam = "null\r\n" + F + view + S + "field2\r\n[q7exp_" + QString::number(e(k)) + "]";
                o.exp1 = o.exp3 = 3;
                break;
            case 2:
                o.kind = ops::kRecordset;
                o.q7ref = F + view + "::Next row";
                break;
            case 3:
                o.kind = ops::kMessage;
                o.q7ref = "Box";
                o.exp1 = e(a + 3);
                break;
            case 4:
                o.kind = ops::kExecuteAction;
                o.q7ref = "a1::True::";
                break;
            default:
                o.kind = ops::kRemark;
                o.q7ref = "Step of the generated action, with a comma, a semicolon; and && in it";
                break;
            }
            rows[T::Operazioni].push_back(progscript::operationToRow(o, P, A));
        }
    }
    // Both %1 marks in the text become n, while %s, %d and %.2f stay, because arg() replaces only
    // a percent sign followed by a number. Expression 7 thus multiplies by 7 and is labelled
    // "expression 7".
    for (int n = 1; n <= exps; ++n)
        rows[T::Espressioni].push_back(row(T::Espressioni,
            {{"prg", P}, {"idexp", n},
             {"expr", QString("$total = 0;\r\nforeach ($rows as $r) {\r\n\t$total += $r['amount'] * %1;\r\n"
                              "\tif ($r['state'] == \"open\" && $r['kind'] != 'draft') {\r\n\t\t$count = $count + 1;\r\n\t}\r\n}\r\n"
                              "// Totals above the limit lose one; the rest stay as they are.\r\n"
                              "if ($total > 100) {\r\n\t$total = $total - 1;\r\n} else {\r\n\t$total = max($total, 0);\r\n}\r\n"
                              "$names = array();\r\nfor ($i = 0; $i < count($rows); $i++) {\r\n\t$names[] = strtoupper($rows[$i]['name']) . ' (' . $i . ')';\r\n}\r\n"
                              "$joined = implode(', ', $names); /* the names, in the order of the rows */\r\n"
                              "$label = sprintf('%s: %d rows, %.2f', 'expression %1', $count, $total);").arg(n)},
             {"return", QString("$total . ' of %1, ' . $joined . ' and ' . $label . ' (' . count($names) . ' names)'").arg(n)}}));
    return rows;
}

} // namespace kvbench
