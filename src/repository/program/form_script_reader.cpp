/*
 * Rebuilds form and control rows from the PHP form functions of a definition script. For each
 * named form the reader walks the statements of its function, collects declarations and property
 * lines, attaches the lines to their controls by variable name, and then converts them by walking
 * the line tables, so that an absent line also yields its default. Rows are built in copies and
 * handed over once the whole script has been read, so a script error leaves the caller's data as
 * it was. The outer functions add the table handling: they take the form rows out, run the reader,
 * and replace the tables' contents under guards. Errors carry the line and text of the statement
 * they came from.
 */
#include "repository/program/form_script_reader.h"

#include "platform/table.h"
#include "platform/text.h"
#include "repository/tables/dm_form.h"
#include "repository/text/script_text.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace kv::forms {

namespace {

// One property line: the call name in lower case, the argument text as it
// stands and the statement it came from.
struct Entry {
    QString key;
    QString value;
    int statement = -1;
};

using Entries = std::vector<Entry>;

// The first match wins, so when a property is set twice the earlier line counts. Keys are stored
// in lower case and compared exactly, so the name passed in must be lower case too.
const Entry *findEntry(const Entries &entries, const QString &key)
{
    for (const Entry &e : entries)
        if (e.key == key)
            return &e;
    return nullptr;
}

// Splits "$var->call" into its variable and call; false when there is no "->".
bool splitHead(const QString &head, QStringView &var, QStringView &call)
{
    // "$form_F->ctrldef" splits into "$form_F" and "ctrldef". Both results are views into head,
    // which must outlive them; they are left untouched on false.
    const qsizetype arrow = head.indexOf(QLatin1String("->"));
    if (arrow < 0)
        return false;
    var = QStringView(head).left(arrow);
    call = QStringView(head).mid(arrow + 2);
    return true;
}

// Reads the forms of one script. The index, options and column maps are held by reference and must
// outlive the reader; checkUndeclaredForms looks at the script as a whole, readForm at one form at
// a time.
class Reader {
public:
    Reader(const ScriptIndex &ix, const FormReadOptions &o, const ColumnMap &fc,
           const ColumnMap &cc)
        : ix(ix), opt(o), fc(fc), cc(cc), P(o.program),
          formCols(fc.resolve(formLines())), commonCols(cc.resolve(commonControlLines()))
    {
        // Positions are looked up once, here, so a table lacking one of these columns fails at
        // construction, before any script line is read.
        cName = cc.index(QStringLiteral("nomecontrollo"));
        cForm = cc.index(QStringLiteral("nomeform"));
        cPrg = cc.index(QStringLiteral("prg"));
        cType = cc.index(QStringLiteral("tipo"));
        cParent = cc.index(QStringLiteral("parent"));
        cRef = cc.index(QStringLiteral("riferimento"));
        cTab = cc.index(QStringLiteral("taborder"));
        cExtra2 = cc.index(QStringLiteral("extra2"));
        blank = cc.blankRow();
    }

    void checkUndeclaredForms(const std::vector<QVariantList> &forms)
    {
        const int fName = fc.index(QStringLiteral("nomeform"));
        QSet<QString> declared;
        // Names are compared in lower case because PHP function names ignore case.
        for (const QVariantList &r : forms)
            declared.insert(formDefName(P, textOf(r, fName)).toLower());
        const QString prefix = (P + kSection + kSection).toLower();
        const QString suffix = QStringLiteral("_form_def");
        const auto &funcs = ix.functions();
        for (const ScriptFunction &f : funcs) {
            const QString lower = f.name.toLower();
            if (!lower.startsWith(prefix) || !lower.endsWith(suffix))
                continue;
            if (declared.contains(lower))
                continue;
            // Cut from the original name rather than the lowered one, so that the message shows
            // the form as the script spells it.
            const QString form = f.name.mid(prefix.size(), f.name.size() - prefix.size() - suffix.size());
            throw ScriptError(QLatin1String("Form function of a form that is not declared: ") + form,
                              opt.file, f.line, headerText(f));
        }
    }

    // Works in two passes, since a control's lines may stand before its declaration: the first
    // collects, the second attaches. Control rows are appended in order of declaration, and the
    // form row is changed last. A failure can leave controls partly filled, so callers pass
    // scratch vectors.
    void readForm(QVariantList &form, std::vector<QVariantList> &controls)
    {
        const QString F = textOf(form, fc.index(QStringLiteral("nomeform")));
        const QString fnName = formDefName(P, F);
        const int fi = ix.function(fnName);
        if (fi < 0)
            throw ScriptError(QLatin1String("Form ") + F + QLatin1String(" has no form function ")
                                  + fnName,
                              opt.file, 0, QLatin1String("function ") + fnName);
        const ScriptFunction &fn = ix.functions()[size_t(fi)];
        // The form's lines go through the function's parameter, as PHP sees
        // them; the writer names it $form_<F>.
        QString formVar = QLatin1String("$form_") + F;
        {
            QString param = trimBlanks(ix.text().mid(fn.paramsOffset, fn.paramsLength));
            // Only the first parameter can be the form: "$form_X, $y" gives "$form_X". A parameter
            // with another kind of name leaves the default in place.
            const qsizetype comma = param.indexOf(QLatin1Char(','));
            if (comma >= 0)
                param = trimBlanks(param.left(comma));
            if (param.startsWith(QLatin1String("$form_")))
                formVar = param;
        }

        Entries formEntries;
        QSet<QString> names;
        // Counts the declarations of this form from 0; begin uses it for the tab order and for the
        // names of nameless controls, then raises it.
        int n = 0;
        // The controls in order of declaration; a property line belongs to
        // the control its variable names, wherever in the function it stands.
        std::vector<Pending> pending;
        // Maps a variable to an index, not a pointer, because pending moves its elements when it
        // grows.
        QHash<QString, size_t> byVar;
        std::vector<std::pair<int, QString>> controlLines;   // statement, variable
        auto declare = [&](int si, int argsOffset, int argsLength) {
            Pending p;
            begin(p, si, argsOffset, argsLength, F, n, names);
            // The size before push_back is the index the new control will get. begin has already
            // refused a repeated name, so no earlier entry is replaced.
            byVar.insert(p.var, pending.size());
            pending.push_back(std::move(p));
        };

        for (int si = fn.firstStatement; si < fn.firstStatement + fn.statementCount; ++si) {
            const ScriptStatement &s = ix.statements()[size_t(si)];
            // Commented-out statements and those belonging to another function in the same range
            // have no effect.
            if (s.commented || s.function != fi)
                continue;
            const QString &head = s.head;
            QStringView var, call;
            if (head.startsWith(QLatin1String("$form_"))) {
                if (!splitHead(head, var, call))
                    continue;
                // A line on another form's variable is an error rather than being skipped, as its
                // setting would otherwise be lost unnoticed.
                if (var != formVar)
                    fail(si, QLatin1String("Line of a form that does not exist in form ") + F + QLatin1String(": ")
                                 + var.mid(6).toString());
                if (s.argsOffset < 0)
                    continue;
                if (call.compare(QLatin1String(kCtrlDefCall), Qt::CaseInsensitive) == 0) {
                    // A declaration without a variable: its lines are those of $ctrl_<name>.
                    declare(si, s.argsOffset, s.argsLength);
                    continue;
                }
                // The key is lowered here because findEntry compares exactly, which makes the
                // script's spelling of a property irrelevant.
                formEntries.push_back({call.toString().toLower(),
                                       ix.argumentText(si).toString(), si});
                continue;
            }
            // Statements on other variables are passed over without an error.
            if (!head.startsWith(QLatin1String("$ctrl_")))
                continue;
            if (splitHead(head, var, call)) {
                // Kept for the second pass, when the full set of declared controls is known.
                controlLines.emplace_back(si, var.toString());
                continue;
            }
            // "$ctrl_<C> = $form_<F>->ctrldef(...)"
            const QStringView text = ix.statementText(si);
            const int eq = findTopLevel(text, u"=");
            if (eq < 0)
                continue;
            const QStringView rhs = text.mid(eq + 1);
            const std::vector<ScriptCall> calls = findCalls(rhs);
            if (calls.empty())
                continue;
            // Only the first call to the right of "=" is considered; an assignment that does not
            // begin with a ctrldef call is not a declaration.
            const ScriptCall &c = calls.front();
            QStringView cvar, ccall;
            if (!splitHead(c.name, cvar, ccall)
                || ccall.compare(QLatin1String(kCtrlDefCall), Qt::CaseInsensitive) != 0)
                continue;
            if (cvar != formVar)
                fail(si, QLatin1String("Control of a form that does not exist in form ") + F
                             + QLatin1String(": ") + cvar.mid(6).toString());
            // Turns an offset within the right-hand side into one within the whole script: with
            // the statement at 100, "=" at 10 and the arguments at 17, they start at 100 + 10 + 1
            // + 17 = 128. The variable on the left is not passed on, as begin derives it from the
            // control's name.
            declare(si, s.offset + eq + 1 + c.argsOffset, c.argsLength);
        }
        for (const auto &[si, var] : controlLines) {
            const auto it = byVar.constFind(var);
            // Checked before the argument test, so an undeclared control is reported even for a
            // line without an argument list.
            if (it == byVar.cend())
                fail(si, QLatin1String("Line of a control that is not declared here in form ") + F
                             + QLatin1String(": ") + QStringView(var).mid(6).toString());
            const ScriptStatement &s = ix.statements()[size_t(si)];
            if (s.argsOffset < 0)
                continue;
            QStringView v, call;
            // The result needs no test: only heads that already split were put into controlLines.
            splitHead(s.head, v, call);
            pending[*it].entries.push_back({call.toString().toLower(), ix.argumentText(si).toString(), si});
        }
        // Runs in order of declaration, so the rows come out in the order of their tab numbers.
        for (Pending &p : pending)
            finish(p, F, controls);

        applyFormLines(form, formEntries, F, fn);
    }

private:
    // A control between its declaration and its finished row: begin fills the identity columns of
    // row, the second pass adds entries, and finish converts them and moves row out.
    struct Pending {
        int statement = -1;
        QString var;
        QVariantList row;
        Entries entries;
    };

    const ScriptIndex &ix;
    const FormReadOptions &opt;
    const ColumnMap &fc, &cc;
    const QString P;
    std::vector<int> formCols, commonCols;
    // Column positions of the lines of each control type, filled when a type first occurs, so that
    // later controls of that type need no lookup by name.
    QHash<QString, std::vector<int>> typeCols;
    int cName, cForm, cPrg, cType, cParent, cRef, cTab, cExtra2;
    QVariantList blank;

    QString headerText(const ScriptFunction &f) const
    {
        const QString &t = ix.text();
        // The header runs up to the next carriage return, or to the end of the text when none
        // follows.
        qsizetype e = t.indexOf(QLatin1Char('\r'), f.offset);
        if (e < 0)
            e = t.size();
        return t.mid(f.offset, e - f.offset);
    }

    [[noreturn]] void fail(int si, const QString &message) const
    {
        const ScriptStatement &s = ix.statements()[size_t(si)];
        throw ScriptError(message, opt.file, s.line, ix.statementText(si).toString());
    }

    // Value conversions throw without knowing where they are, so the message is raised again with
    // the form, control and property in front and the statement's position attached.
    [[noreturn]] void failEntry(int si, const QString &owner, const ScriptError &e) const
    {
        fail(si, owner + e.message());
    }

    // Starts a control: the declaration's arguments, the name, the binding.
    bool begin(Pending &p, int si, int argsOffset, int argsLength, const QString &F, int &n,
               QSet<QString> &names)
    {
        const QStringView argText = QStringView(ix.text()).mid(argsOffset, argsLength);
        const QStringList args = splitArguments(argText);
        // The arguments are name, type, parent, view and field; one left off the end reads as
        // empty.
        auto arg = [&](int i) { return i < args.size() ? rawValue(args[i]) : QString(); };
        QString name = arg(0);
        // A nameless third control becomes control_2. The made-up name also goes through the
        // duplicate test, so it fails if the script already used it.
        if (name.isEmpty())
            name = QLatin1String("control_") + QString::number(n);
        if (names.contains(name))
            fail(si, QLatin1String("Control ") + name + QLatin1String(" is declared twice in form ") + F);
        // The name must be able to follow "$ctrl_" in a PHP variable, since property lines find
        // their control that way.
        if (!isPhpNameTail(name))
            fail(si, QStringLiteral("Control name \"%1\" is not a PHP name").arg(name));
        names.insert(name);

        p.statement = si;
        p.var = QLatin1String("$ctrl_") + name;
        p.entries.clear();
        p.row = blank;
        QVariantList &row = p.row;
        row[cPrg] = P;
        row[cForm] = F;
        row[cName] = name;
        // An unknown type is kept as written; it has no lines of its own, so only the shared ones
        // are read for it.
        row[cType] = typeOfScriptName(arg(1));
        const QString parent = arg(2);
        // A control without a parent sits directly on the form, which is stored as the form's
        // design stage and not as an empty parent.
        row[cParent] = parent.isEmpty() ? designStage(F) : parent;
        const QString view = arg(3), field = arg(4);
        QString ref;
        // View and field each bring their own mark and either may be missing: both give mark,
        // view, separator, field, and neither gives an empty reference.
        if (!view.isEmpty())
            ref = kFieldRefMark + view;
        if (!field.isEmpty())
            ref += kFieldSepMark + field;
        row[cRef] = ref;
        row[cTab] = n;
        ++n;
        return true;
    }

    void finish(Pending &p, const QString &F, std::vector<QVariantList> &controls)
    {
        const QString type = textOf(p.row, cType);
        const QString owner = QLatin1String("Form ") + F + QLatin1String(", control ")
                              + textOf(p.row, cName) + QLatin1String(": ");
        // For a progress control the shared action lines are skipped, so that column keeps its
        // blank value unless a line of the type sets it.
        readLines(p, commonControlLines(), commonCols, owner, type == QLatin1String("progress"));
        auto it = typeCols.find(type);
        if (it == typeCols.end())
            it = typeCols.insert(type, cc.resolve(typeControlLines(type)));
        // Comes after the shared lines, so for a column that both tables use, the type's line
        // decides.
        readLines(p, typeControlLines(type), *it, owner, false);
        // Must follow readLines, so that a value read into this column cannot replace the fixed
        // "0".
        if (type == QLatin1String("multipage") || type == QLatin1String("flowbox"))
            p.row[cExtra2] = QStringLiteral("0");
        controls.push_back(std::move(p.row));
        p.row.clear();
    }

    void readLines(Pending &p, std::span<const LineDef> defs, const std::vector<int> &cols,
                   const QString &owner, bool skipAction)
    {
        // Walks the table, not the script, so a property the script leaves out still gets its
        // default, and a script line with a name unknown to the tables is ignored.
        for (size_t i = 0; i < defs.size(); ++i) {
            const LineDef &l = defs[i];
            if (skipAction && l.kind == LineKind::Action)
                continue;
            const Entry *e = findEntry(p.entries, QLatin1String(l.call));
            try {
                QVariant v = readValue(l, e, p.row.at(cols[i]));
                // An invalid value means "leave the column alone"; storing it would turn the
                // column null.
                if (v.isValid())
                    p.row[cols[i]] = std::move(v);
            } catch (const ScriptError &err) {
                // A missing line has no statement of its own, so the error then points at the
                // control's declaration.
                failEntry(e ? e->statement : p.statement,
                          owner + QLatin1String(l.call) + QLatin1String(": "), err);
            }
        }
    }

    // Gives the number of an expression call: P_exp_12() in program P gives 12. null means no
    // expression, in strict lines too.
    int expNumber(const LineDef &l, const QString &value) const
    {
        const QString t = trimBlanks(value);
        if (t.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
            return 0;
        if (l.strict && t == QLatin1String("\"True\""))
            return 0;
        const QString d = decodifica_expression_num(t, P);
        // The decoder answers "0" for what it does not recognize as well as for a real 0, so the
        // text itself is compared: in program P a strict line accepts 0 but rejects Q_exp_5().
        if (l.strict && d == QLatin1String("0") && t != QLatin1String("0"))
            throw ScriptError(QLatin1String("'") + t
                              + QLatin1String("' is no expression call of program ") + P);
        return scriptInt(d);
    }

    // The column value of one line; an invalid QVariant leaves the column as it is.
    QVariant readValue(const LineDef &l, const Entry *e, const QVariant &current) const
    {
        // Three cases must stay apart: no line (e is null), a call without argument (v is empty, L
        // is "True") and a call with one (v and L are equal).
        const QString v = e ? trimBlanks(e->value) : QString();
        // The value as the property list gives it: "" when absent, "True" for
        // a call without argument.
        const QString L = !e ? QString() : v.isEmpty() ? QStringLiteral("True") : v;
        switch (l.kind) {
        case LineKind::Integer:
            if (!e)
                throw ScriptError(QLatin1String("the line is missing"));
            return phpInt(L);
        case LineKind::IntegerNonZero:
            if (!e || L == QLatin1String("0"))
                return 0;
            return phpInt(L);
        case LineKind::IntegerPositive: {
            if (!e)
                return 0;
            const int n = phpInt(L);
            // The limits are those of a signed 16-bit integer: 40000 is refused here instead of
            // failing or wrapping when stored. Negative numbers within the range are taken as they
            // are.
            if (n > 32767 || n < -32768)
                throw ScriptError(QLatin1String("'") + L + QLatin1String("' is out of range"));
            return n;
        }
        case LineKind::ExpNum:
        case LineKind::QuotedExpNum:
            if (!e || v.isEmpty())
                return 0;
            // Only the quoted kind loses its quotes here; for plain ExpNum they stay, which is how
            // expNumber can still recognize the quoted word "True".
            return expNumber(l, l.kind == LineKind::QuotedExpNum && isQuoted(v) ? unquote(v) : v);
        case LineKind::ExpNumText:
        case LineKind::ExpNumTextAlways:
        // These columns hold the number as text, so the decoder's answer is stored without turning
        // it into an integer, and strict is not consulted.
        case LineKind::QuotedExpNumText:
            if (!e)
                return QStringLiteral("0");
            // A document's path() without argument: the call with no
            // number, which the writer writes again.
            if (l.kind == LineKind::ExpNumTextAlways && v.isEmpty())
                return QString();
            return decodifica_expression_num(isQuoted(L) ? unquote(L) : L, P);
        case LineKind::QuotedText:
        case LineKind::QuotedUnless:
        case LineKind::QuotedAlways:
            // A call without argument gives the text "True" here, unlike Code below, where it
            // gives an empty text.
            return e ? textValue(L) : QString();
        case LineKind::Action:
            // The comparison is made before the quotes go, so a bare null means no action while a
            // quoted one is kept as the text null.
            if (!e || L.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
                return QString();
            return textValue(L);
        case LineKind::Code:
            if (!e || v.isEmpty())
                return QString();
            return textValue(v);
        case LineKind::Expression:
        case LineKind::ExpressionNonEmpty:
            if (!e)
                return QString();
            // Quotes decide the meaning: a quoted argument is plain text, anything else is code to
            // be decoded against this program's expressions.
            return isQuoted(L) ? unquote(L) : decodifica_expression(L, P);
        case LineKind::Title:
            // The title fills two columns, which a single return value cannot do, so
            // applyFormLines handles it and this case changes nothing.
            return current;
        case LineKind::Css:
            if (!e)
                return QString();
            return isQuoted(L) ? unquote(L) : decodifica_css(L);
        case LineKind::Mask:
            if (!e || L.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
                return QString();
            return isQuoted(L) ? unquote(L) : decodifica_expression(L, P);
        case LineKind::Raw:
            if (!e)
                return QString();
            // A bare 5 and a quoted 5 both give the text 5.
            return v.isEmpty() ? QStringLiteral("True") : rawValue(v);
        case LineKind::FlagTrueLower: {
            // As PHP takes the argument: false, 0 and "" are off.
            if (!e)
                return false;
            const QString t = textValue(L).toLower();
            // The empty case comes from a written empty string; a call without argument has
            // already become "True" and so turns the flag on.
            return !(t == QLatin1String("false") || t == QLatin1String("0") || t.isEmpty());
        }
        case LineKind::FlagNoArgument:
            // The presence of the call is what counts, whatever its argument.
            return e != nullptr;
        case LineKind::FlagTrue:
            return e != nullptr && scriptTruth(textValue(L));
        case LineKind::ButtonStyle:
            // An absent line leaves L empty and so gives the standard style, as does any argument
            // other than a bare 1.
            return QString::fromLatin1(L == QLatin1String("1") ? kButtonHref : kButtonStandard);
        case LineKind::Vertical:
            return e ? QString::fromLatin1(kVertical) : QString();
        case LineKind::ParentInfo:
            if (!e || L.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
                return QString();
            return parentInfoFromArgument(L);
        case LineKind::ListSource:
            return e ? listSourceFromArgument(L) : QString();
        case LineKind::PageNames:
            return e ? pageNamesFromArgument(L) : QString();
        case LineKind::GridOptions:
            // A call without argument also ends up as the default, because "True" is neither
            // quoted nor an array.
            return e ? gridOptionsFromArgument(L) : QString::fromLatin1(kGridDefault);
        }
        return QVariant();
    }

    // Works like readLines, but on the form row and with two kinds of line treated apart: the
    // title, and expression numbers.
    void applyFormLines(QVariantList &form, const Entries &entries, const QString &F,
                        const ScriptFunction &fn)
    {
        const auto defs = formLines();
        const QString owner = QLatin1String("Form ") + F + QLatin1String(", ");
        for (size_t i = 0; i < defs.size(); ++i) {
            const LineDef &l = defs[i];
            const Entry *e = findEntry(entries, QLatin1String(l.call));
            const int col = formCols[i];
            try {
                if (l.kind == LineKind::Title) {
                    const QString v = e ? trimBlanks(e->value) : QString();
                    // An unquoted title is an expression: for titolo(P_exp_7()) in program P the
                    // title column gets the fixed marker text and dicitura_exp gets 7. A missing
                    // title line takes this path too.
                    if (!v.startsWith(QLatin1Char('"')) && !v.startsWith(QLatin1Char('\''))) {
                        form[col] = QString::fromLatin1(kByExpression);
                        form[fc.index(QStringLiteral("dicitura_exp"))] =
                            scriptInt(decodifica_expression_num(v, P));
                    } else {
                        form[col] = unquote(v);
                    }
                    continue;
                }
                // Kept away from readValue so that no strict check applies, and quotes are removed
                // for both kinds.
                if (l.kind == LineKind::ExpNum || l.kind == LineKind::QuotedExpNum) {
                    // Form expression numbers: another program's call reads as 0.
                    const QString v = e ? trimBlanks(e->value) : QString();
                    form[col] = v.isEmpty() ? 0
                                            : scriptInt(decodifica_expression_num(
                                                  isQuoted(v) ? unquote(v) : v, P));
                    continue;
                }
                QVariant v = readValue(l, e, form.at(col));
                if (v.isValid())
                    form[col] = std::move(v);
            } catch (const ScriptError &err) {
                // Without a line to point at, the error names the function's header, as a form has
                // no declaration statement of its own.
                if (e)
                    failEntry(e->statement, owner + QLatin1String(l.call) + QLatin1String(": "), err);
                throw ScriptError(owner + QLatin1String(l.call) + QLatin1String(": ") + err.message(),
                                  opt.file, fn.line, headerText(fn));
            }
        }
        // A child form is placed by its position relative to its parent.
        const int cV = fc.index(QStringLiteral("vertalign"));
        const int cO = fc.index(QStringLiteral("orizzalign"));
        // Read after the loop, so the alignment columns are tested with the values the script gave
        // them.
        const bool child = !textOf(form, fc.index(QStringLiteral("parentform"))).isEmpty();
        // A child form gets Left and Top even if the script says otherwise; for other forms these
        // only fill an empty alignment.
        if (child || textOf(form, cO).isEmpty())
            form[cO] = QStringLiteral("Left");
        if (child || textOf(form, cV).isEmpty())
            form[cV] = QStringLiteral("Top");
    }
};

} // namespace

void readFormFunctions(const ScriptIndex &prf, const FormReadOptions &options,
                       const ColumnMap &formColumns, std::vector<QVariantList> &forms,
                       const ColumnMap &controlColumns, std::vector<QVariantList> &controls)
{
    Reader reader(prf, options, formColumns, controlColumns);
    // Comes first, so a function without a matching form row stops the run before any form is
    // read.
    reader.checkUndeclaredForms(forms);

    const int fPos = formColumns.index(QStringLiteral("posizione"));
    const int fName = formColumns.index(QStringLiteral("nomeform"));
    std::vector<int> order;
    // Rows without a form name have no function to read; they are left out of the order but stay
    // in the result unchanged.
    for (int i = 0; i < int(forms.size()); ++i)
        if (!textOf(forms[size_t(i)], fName).isEmpty())
            order.push_back(i);
    // Sorting indices leaves the form rows where they are and settles only the order in which
    // their controls are appended. The stable sort keeps forms with equal positions in row order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return intOf(forms[size_t(a)], fPos) < intOf(forms[size_t(b)], fPos);
    });

    // Forms and controls are read into separate vectors, so a script error thrown midway leaves
    // both of the caller's vectors untouched.
    std::vector<QVariantList> done = forms;
    std::vector<QVariantList> read;
    for (int i : order)
        reader.readForm(done[size_t(i)], read);

    forms = std::move(done);
    controls.reserve(controls.size() + read.size());
    // The new rows go behind those the caller already had in controls.
    for (QVariantList &r : read)
        controls.push_back(std::move(r));
}

void loadFormScripts(const ScriptIndex &prf, const FormReadOptions &options, Table &forms,
                     Table &controls)
{
    const ColumnMap fc(forms), cc(controls);
    std::vector<QVariantList> formRows;
    for (int r : forms.allRowsInOrder()) {
        QVariantList row;
        row.reserve(fc.count());
        // Calculated columns get a null in their place, so that positions in the row still agree
        // with the column map.
        for (int c = 0; c < fc.count(); ++c)
            row.append(forms.column(c).isCalculated() ? QVariant() : forms.rowValue(r, c));
        formRows.push_back(std::move(row));
    }
    // Must be copied before the next call, which replaces formRows with the rows read from the
    // script.
    const std::vector<QVariantList> oldForms = formRows;
    std::vector<QVariantList> controlRows;
    readFormFunctions(prf, options, fc, formRows, cc, controlRows);

    // Both tables change only after the whole text was read; a bulk step that
    // fails puts the form rows back.
    LinkLift liftForms(forms);
    // Both objects are declared outside the try block, so they are still in force while the catch
    // block restores the form rows.
    LinkLift liftControls(controls);
    forms.emptyTable();
    try {
        forms.appendRows(formRows);
        controls.appendRows(controlRows);
    } catch (...) {
        // Some new rows may already be in the table, so it is emptied again before the old ones
        // return. The exception then goes on to the caller.
        forms.emptyTable();
        forms.appendRows(oldForms);
        throw;
    }
}

void loadFormScripts(const ScriptIndex &prf, const FormReadOptions &options, Tdm_form &dm)
{
    Table &forms = dm.tableRef(QStringLiteral("t_form"));
    Table &controls = dm.tableRef(QStringLiteral("t_controlliform"));
    const std::vector<Table *> both{&forms, &controls};
    LoadingGuard program(dm, LoadFlag::Program, both);
    // Both guards last until the function is left, by exception too, and end in reverse order,
    // this one first; the load has to run while they exist.
    LoadingGuard bulk(dm, LoadFlag::Bulk);
    loadFormScripts(prf, options, forms, controls);
}

} // namespace kv::forms
