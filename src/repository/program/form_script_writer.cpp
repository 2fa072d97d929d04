/*
 * Turns rows of form and control data into the text of PHP form functions, one function per form.
 * Tables of line definitions drive the output: lineArgument decides for one definition and one row
 * whether a call is written and with what argument, and the callers wrap that argument in the call
 * text. Controls are grouped by form and sorted before writing, so the output order does not
 * depend on row order except between equal keys. Lines go straight into the caller's list, so when
 * a ScriptError is thrown the list keeps whatever was appended before it.
 */
#include "repository/program/form_script_writer.h"

#include "platform/table.h"
#include "platform/text.h"
#include "repository/text/script_text.h"

#include <QHash>

#include <algorithm>
#include <optional>

namespace kv::forms {

namespace {

const QString kTab = QStringLiteral("\t");

// For program abc and n = 12 this gives abc_exp_12(). Callers pass positive numbers only, since 0
// or less stands for no expression.
QString expCall(const QString &program, int n)
{
    return program + QLatin1String("_exp_") + QString::number(n) + QLatin1String("()");
}

// Holds the options by reference, so they must outlive the context.
struct WriteContext {
    const FormWriteOptions &opt;
    // An empty stored program name means that the rows already use the name being written.
    bool renaming() const
    {
        return !opt.storedProgram.isEmpty() && opt.storedProgram != opt.program;
    }
    // Needed only for arguments whose stored text may already contain expression calls; calls
    // built here from a number take the new program name directly.
    QString rename(const QString &text) const
    {
        return renaming() ? renameExpressionCalls(text, opt.storedProgram, opt.program) : text;
    }
};

[[noreturn]] void failValue(const QString &what, const QString &value)
{
    throw ScriptError(what + QLatin1String(": '") + value
                      + QLatin1String("' is not a valid integer value"));
}

// The argument of one property line, or nothing when the line is not written.
// An empty argument gives a call without argument.
std::optional<QString> lineArgument(const LineDef &l, const QVariantList &row, int col,
                                    const WriteContext &cx, const QString &owner)
{
    // The program being written, not the stored one, so generated calls need no renaming
    // afterwards.
    const QString &P = cx.opt.program;
    switch (l.kind) {
    // Zero is written here, whereas the two integer kinds below leave the line out for it.
    case LineKind::Integer:
        return QString::number(intOf(row, col));
    case LineKind::IntegerNonZero: {
        const int v = intOf(row, col);
        if (v == 0)
            return std::nullopt;
        return QString::number(v);
    }
    case LineKind::IntegerPositive: {
        const int v = intOf(row, col);
        if (v <= 0)
            return std::nullopt;
        return QString::number(v);
    }
    case LineKind::ExpNum:
    case LineKind::QuotedExpNum: {
        // Expression numbers are positive; 0 (and a stray negative) means none.
        const int v = intOf(row, col);
        if (v <= 0)
            return std::nullopt;
        const QString call = expCall(P, v);
        return l.kind == LineKind::QuotedExpNum ? QLatin1Char('"') + call + QLatin1Char('"') : call;
    }
    // These columns hold the expression number as text, so it is parsed and range-checked before
    // use. Blank text normally drops the line, but the Always kind then writes a call with no
    // number, such as abc_exp_(). A plain 0 drops the line for all three kinds.
    case LineKind::ExpNumText:
    case LineKind::ExpNumTextAlways:
    case LineKind::QuotedExpNumText: {
        const QString v = trimBlanks(textOf(row, col));
        if (l.kind == LineKind::ExpNumTextAlways && v.isEmpty())
            return P + QLatin1String("_exp_()");
        if (v.isEmpty() || v == QLatin1String("0"))
            return std::nullopt;
        qint64 n = 0;
        // The upper bound keeps the narrowing to int below exact. A negative number is an error
        // here, unlike in the integer columns above, where it counts as none.
        if (!tryScriptInt(v, n) || n < 0 || n > 0x7fffffff)
            failValue(owner + QLatin1String(", ") + QLatin1String(l.call), v);
        // Catches a zero that was spelled differently from the plain 0 tested above.
        if (n == 0)
            return std::nullopt;
        const QString call = expCall(P, int(n));
        return l.kind == LineKind::QuotedExpNumText ? QLatin1Char('"') + call + QLatin1Char('"')
                                                    : call;
    }
    // The text is not trimmed, so a value made of blanks only is still written.
    case LineKind::QuotedText:
    case LineKind::Action:
    case LineKind::Code: {
        const QString v = textOf(row, col);
        if (v.isEmpty())
            return std::nullopt;
        return quote(v);
    }
    // The line is left out only when the value equals the definition's skip text. An empty value
    // is therefore written as an empty string wherever the skip text is something else.
    case LineKind::QuotedUnless: {
        const QString v = textOf(row, col);
        if (v == QLatin1String(l.skip))
            return std::nullopt;
        return quote(v);
    }
    case LineKind::QuotedAlways:
        return quote(textOf(row, col));
    case LineKind::Expression:
        return prepara_expression(textOf(row, col), P, false);
    case LineKind::ExpressionNonEmpty: {
        const QString v = textOf(row, col);
        if (v.isEmpty())
            return std::nullopt;
        return prepara_expression(v, P, false);
    }
    // An empty argument here would produce a bare call, so the form loop handles this kind before
    // it gets to lineArgument.
    case LineKind::Title:
        return QString();   // written by the form writer itself
    case LineKind::Css: {
        const QString v = textOf(row, col);
        if (v.isEmpty())
            return std::nullopt;
        return prepara_css(v, P);
    }
    case LineKind::Mask: {
        const QString v = textOf(row, col);
        if (v.isEmpty())
            return std::nullopt;
        return prepara_expression(v, P, false);
    }
    // Empty text still writes the call, just without an argument; it does not drop the line.
    case LineKind::Raw: {
        const QString v = textOf(row, col);
        return v.isEmpty() ? QString() : rawOrQuoted(v);
    }
    case LineKind::FlagTrueLower:
        if (!boolOf(row, col))
            return std::nullopt;
        return QStringLiteral("true");
    case LineKind::FlagTrue:
        if (!boolOf(row, col))
            return std::nullopt;
        return QStringLiteral("True");
    case LineKind::FlagNoArgument:
        if (!boolOf(row, col))
            return std::nullopt;
        return QString();
    case LineKind::ButtonStyle:
        if (textOf(row, col) != QLatin1String(kButtonHref))
            return std::nullopt;
        return QStringLiteral("1");
    case LineKind::Vertical:
        if (textOf(row, col) != QLatin1String(kVertical))
            return std::nullopt;
        return QString();
    // The stored text can carry calls of the stored program, hence the rename after conversion.
    case LineKind::ParentInfo: {
        const QString v = textOf(row, col);
        if (v.isEmpty())
            return std::nullopt;
        return cx.rename(parentInfoArgument(v));
    }
    // Written even for an empty value. Only a view list goes through the rename; the other kinds
    // rely on the program name handed to listSourceArgument.
    case LineKind::ListSource: {
        const QString v = textOf(row, col);
        QString arg = listSourceArgument(v, P);
        if (listSourceKind(v) == ListSourceKind::ViewList)
            arg = cx.rename(arg);
        return arg;
    }
    // The test is on the converted argument, so stored text that converts to nothing drops the
    // line as well.
    case LineKind::PageNames: {
        const QString arg = pageNamesArgument(textOf(row, col));
        if (arg.isEmpty())
            return std::nullopt;
        return arg;
    }
    case LineKind::GridOptions: {
        const QString arg = gridOptionsArgument(textOf(row, col));
        if (arg.isEmpty())
            return std::nullopt;
        return arg;
    }
    }
    return std::nullopt;
}

// Column indices of every line table, resolved once per write.
struct ControlLayout {
    // Kept by reference and used again whenever a new control type turns up, so the map must
    // outlive the layout.
    const ColumnMap &cols;
    // Entry i belongs to definition i of commonControlLines(); the vectors in byType run parallel
    // to typeControlLines() in the same way.
    std::vector<int> common;
    QHash<QString, std::vector<int>> byType;
    int nomeform, nomecontrollo, tipo, parent, parentInfo, taborder, riferimento;

    explicit ControlLayout(const ColumnMap &c) : cols(c), common(c.resolve(commonControlLines()))
    {
        nomeform = c.index(QStringLiteral("nomeform"));
        nomecontrollo = c.index(QStringLiteral("nomecontrollo"));
        tipo = c.index(QStringLiteral("tipo"));
        parent = c.index(QStringLiteral("parent"));
        parentInfo = c.index(QStringLiteral("parent_info"));
        taborder = c.index(QStringLiteral("taborder"));
        riferimento = c.index(QStringLiteral("riferimento"));
    }
    // Resolves a type's columns on first use and caches them. The returned reference points into
    // the hash and may become invalid when another type is inserted, so use it before the next
    // call.
    const std::vector<int> &typeColumns(const QString &type)
    {
        auto it = byType.find(type);
        if (it == byType.end())
            it = byType.insert(type, cols.resolve(typeControlLines(type)));
        return *it;
    }
};

// Appends one call per definition that yields an argument. The columns must come from resolving
// the same definitions, because both are read with one index.
void writeLines(QStringList &lines, const QString &prefix, std::span<const LineDef> defs,
                const std::vector<int> &columns, const QVariantList &row, const WriteContext &cx,
                const QString &owner, bool skipAction)
{
    for (size_t i = 0; i < defs.size(); ++i) {
        const LineDef &l = defs[i];
        // Leaves out the action line of a shared table for a type that must not write it there.
        if (skipAction && l.kind == LineKind::Action)
            continue;
        const std::optional<QString> arg = lineArgument(l, row, columns[i], cx, owner);
        // Tests for a missing argument, not an empty one: an empty argument still writes the call
        // with empty parentheses.
        if (!arg)
            continue;
        lines.append(prefix + QLatin1String(l.call) + QLatin1Char('(') + *arg
                     + QLatin1String(");"));
    }
}

// Writes the declaration first and the property calls after it, since those calls use the variable
// that the declaration assigns. The form variable carries the renamed form, while storedForm is
// the name as the rows hold it.
void writeControl(QStringList &lines, const QString &formVar, const QString &storedForm,
                  const QVariantList &row, ControlLayout &lay, const WriteContext &cx)
{
    const QString name = textOf(row, lay.nomecontrollo);
    const QString type = textOf(row, lay.tipo);
    const QString parent = textOf(row, lay.parent);
    const BindingArguments b = bindingArguments(type, textOf(row, lay.riferimento));
    // The name becomes part of a PHP variable, so an unsuitable one stops the writing before any
    // line of this control is appended.
    if (!isPhpNameTail(name))
        throw ScriptError(QStringLiteral("Cannot write form %1: control \"%2\" is not a PHP name; rename it")
                              .arg(storedForm, name));
    const QString var = QLatin1String("$ctrl_") + name;
    // A control placed directly on the form's design stage is declared with an empty parent. The
    // comparison uses the stored form name because the parent column is not renamed.
    const QString parentArg = parent == designStage(storedForm) ? QStringLiteral("\"\"")
                                                                : quote(parent);
    // The view and field arguments arrive already quoted, so they are inserted as they are.
    lines.append(kTab + var + QLatin1String(" = ") + formVar + QLatin1String("->ctrldef(")
                 + quote(name) + QLatin1String(", ") + quote(scriptNameOfType(type))
                 + QLatin1String(", ") + parentArg + QLatin1String(", ") + b.view
                 + QLatin1String(", ") + b.field + QLatin1String(");"));

    const QString prefix = kTab + kTab + var + QLatin1String("->");
    const QString owner = QLatin1String("Form ") + storedForm + QLatin1String(", control ") + name;
    // A progress control skips the action line of the common table; its own type table below is
    // written in full.
    writeLines(lines, prefix, commonControlLines(), lay.common, row, cx, owner,
               type == QLatin1String("progress"));
    writeLines(lines, prefix, typeControlLines(type), lay.typeColumns(type), row, cx, owner, false);
}

} // namespace

// Splits a stored reference into quoted view and field arguments. A mark, orders, a separator and
// total give the view orders and the field total: the separator is at index 7, so mid(1, 6) takes
// the six letters after the mark.
BindingArguments bindingArguments(const QString &type, const QString &ref)
{
    BindingArguments out;
    const QString empty = QStringLiteral("\"\"");
    // For these types everything after the mark is the view, even if it contains a separator, and
    // the field stays empty.
    if (declaresViewOnly(type)) {
        out.view = quote(ref.startsWith(kFieldRefMark) ? ref.mid(1) : ref);
        out.field = empty;
        return out;
    }
    // The first separator decides; later ones remain part of the field.
    const qsizetype sep = ref.indexOf(kFieldSepMark);
    QString view, field;
    if (sep >= 0) {
        view = ref.startsWith(kFieldRefMark) ? ref.mid(1, sep - 1) : ref.left(sep);
        field = trimBlanks(ref.mid(sep + 1));
    } else if (ref.startsWith(kFieldRefMark)) {
        view = ref.mid(1);   // a view alone
    } else {
        field = ref;          // plain text (an agente's operator reference)
    }
    out.view = quote(view);
    out.field = quote(field);
    return out;
}

void appendFormFunctions(QStringList &lines, const ColumnMap &fc,
                         const std::vector<QVariantList> &forms, const ColumnMap &cc,
                         const std::vector<QVariantList> &controls,
                         const FormWriteOptions &options)
{
    const WriteContext cx{options};
    const int fName = fc.index(QStringLiteral("nomeform"));
    const int fPos = fc.index(QStringLiteral("posizione"));
    const int fTitle = fc.index(QStringLiteral("dicitura"));
    const int fTitleExp = fc.index(QStringLiteral("dicitura_exp"));
    const std::vector<int> formCols = fc.resolve(formLines());

    ControlLayout lay(cc);
    // The controls of each form, in the key order parent, parent info, tab order.
    QHash<QString, std::vector<int>> byForm;
    for (int i = 0; i < int(controls.size()); ++i) {
        // A control without a name cannot be declared and is skipped.
        if (textOf(controls[size_t(i)], lay.nomecontrollo).isEmpty())
            continue;
        // Grouped by the stored form name. Controls whose form is not among the rows are never
        // looked up, so they are not written.
        byForm[textOf(controls[size_t(i)], lay.nomeform)].push_back(i);
    }
    for (auto it = byForm.begin(); it != byForm.end(); ++it) {
        // Parent and parent info compare as case-sensitive text, tab order as a number, so 2 comes
        // before 10. Controls equal in all three keep their row order.
        std::stable_sort(it->begin(), it->end(), [&](int a, int b) {
            const QVariantList &ra = controls[size_t(a)], &rb = controls[size_t(b)];
            const int c1 = QString::compare(textOf(ra, lay.parent), textOf(rb, lay.parent));
            if (c1 != 0)
                return c1 < 0;
            const int c2 = QString::compare(textOf(ra, lay.parentInfo), textOf(rb, lay.parentInfo));
            if (c2 != 0)
                return c2 < 0;
            return intOf(ra, lay.taborder) < intOf(rb, lay.taborder);
        });
    }

    std::vector<int> order;
    for (int i = 0; i < int(forms.size()); ++i)
        if (!textOf(forms[size_t(i)], fName).isEmpty())
            order.push_back(i);
    // Forms sharing a position keep their row order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return intOf(forms[size_t(a)], fPos) < intOf(forms[size_t(b)], fPos);
    });

    for (int fi : order) {
        const QVariantList &row = forms[size_t(fi)];
        const QString stored = textOf(row, fName);
        QString F = stored;
        // With stored program abc and program xyz, abc_main becomes xyz_main. The underscore in
        // the pattern keeps a name such as abcd_main unchanged.
        if (cx.renaming())
            F.replace(options.storedProgram + QLatin1Char('_'), options.program + QLatin1Char('_'));
        const QString formVar = QLatin1String("$form_") + F;
        lines.append(QLatin1String("function ") + formDefName(options.program, F) + QLatin1Char('(')
                     + formVar + QLatin1String(") {"));
        const QString prefix = kTab + formVar + QLatin1String("->");
        const auto defs = formLines();
        for (size_t i = 0; i < defs.size(); ++i) {
            const LineDef &l = defs[i];
            // A positive expression number wins over the plain title. Otherwise the text is
            // quoted, even when empty, so the title line is always written.
            if (l.kind == LineKind::Title) {
                const int exp = intOf(row, fTitleExp);
                const QString arg = exp > 0 ? expCall(options.program, exp) : quote(textOf(row, fTitle));
                lines.append(prefix + QLatin1String(l.call) + QLatin1Char('(') + arg
                             + QLatin1String(");"));
                continue;
            }
            const std::optional<QString> arg =
                lineArgument(l, row, formCols[i], cx, QLatin1String("Form ") + stored);
            if (arg)
                lines.append(prefix + QLatin1String(l.call) + QLatin1Char('(') + *arg
                             + QLatin1String(");"));
        }
        // Looked up by the stored name, as the control rows still refer to the form under it.
        const auto it = byForm.constFind(stored);
        if (it != byForm.cend())
            for (int ci : *it)
                writeControl(lines, formVar, stored, controls[size_t(ci)], lay, cx);
        lines.append(kTab + kTab + QLatin1Char('}'));
    }
}

// Copies both tables into plain rows and hands them to the row-based overload, which does all the
// writing.
void appendFormFunctions(QStringList &lines, const Table &forms, const Table &controls,
                         const FormWriteOptions &options)
{
    auto rowsOf = [](const Table &t) {
        std::vector<QVariantList> rows;
        const std::vector<int> phys = t.allRowsInOrder();
        rows.reserve(phys.size());
        const int n = t.columnCount();
        for (int r : phys) {
            QVariantList row;
            row.reserve(n);
            // A calculated column leaves a null value in its place, so that positions in the row
            // keep matching the table's column indices.
            for (int c = 0; c < n; ++c)
                row.append(t.column(c).isCalculated() ? QVariant() : t.rowValue(r, c));
            rows.push_back(std::move(row));
        }
        return rows;
    };
    // The temporary column maps live until the call returns, which covers the reference that the
    // control layout keeps.
    appendFormFunctions(lines, ColumnMap(forms), rowsOf(forms), ColumnMap(controls),
                        rowsOf(controls), options);
}

} // namespace kv::forms
