// Stored forms of the operations of an action.
#include "repository/program/operations.h"

#include "platform/text.h"

#include <array>

namespace kv::ops {

namespace {

// Converts the parts of an action's operation to and from the text kept for it, using lookup
// tables for names and codes and pairs of compose and parse functions for references and lists.
// The parsers cut at fixed separators and report no errors: a part that is missing leaves its
// default value in the result. Print resources and call parameters have two writers, a reader form
// and an editor form, which differ in blanks and line ends but go through one parser. The
// functions keep no state between calls beyond constant lists built on first use, so they can be
// called in any order.
struct KindEntry {
    OperationKind kind;
    const char *name;
};

// Both name lookups search this table, and its order matters too: choosableKinds takes the first
// fourteen entries by position. A new kind for the developer has to go before Block, with the
// count there raised; one placed after it stays out of the list.
constexpr std::array<KindEntry, 17> kKinds = {{
    {OperationKind::CallProgram, kCallProgram},
    {OperationKind::CloseProgram, kCloseProgram},
    {OperationKind::Confirm, kConfirm},
    {OperationKind::ExecuteAction, kExecuteAction},
    {OperationKind::ExecuteScript, kExecuteScript},
    {OperationKind::GoTo, kGoTo},
    {OperationKind::InputOutput, kInputOutput},
    {OperationKind::Message, kMessage},
    {OperationKind::Print, kPrint},
    {OperationKind::Recordset, kRecordset},
    {OperationKind::Remark, kRemark},
    {OperationKind::ReturnParameter, kReturnParameter},
    {OperationKind::SetMenu, kSetMenu},
    {OperationKind::Update, kUpdate},
    {OperationKind::Block, kBlock},
    {OperationKind::BlockEnd, kBlockEnd},
    {OperationKind::Debugger, kDebugger},
}};

// The parsers step over this separator with a literal 2, its length, so a separator of another
// length would need those offsets changed as well.
const QString kSep = QStringLiteral("::");
const QString kExpRefOpen = QStringLiteral("[q7exp_");

// Leading digits of s from position pos (at most maxDigits); 0 when none.
int leadingNumber(const QString &s, qsizetype pos, int maxDigits)
{
    // Eight digits, the limit the callers pass, give at most 99999999, so n cannot overflow an
    // int. A longer run of digits is cut after the limit, not rejected.
    int n = 0;
    int count = 0;
    // isDigit also accepts decimal digits of other scripts, for which subtracting '0' would give a
    // wrong value; the 0x80 test keeps the loop to ASCII.
    while (pos < s.size() && count < maxDigits && s[pos].isDigit() && s[pos].unicode() < 0x80) {
        n = n * 10 + (s[pos].unicode() - '0');
        ++pos;
        ++count;
    }
    return n;
}

// Whole-text integer, 0 when it is none.
int toNumber(const QString &s)
{
    bool ok = false;
    // The whole trimmed text must be a number: " 12 " gives 12, while "12a" and a value too large
    // for int both give 0. This is stricter than leadingNumber, which stops at the first character
    // that is no digit.
    const int n = trimBlanks(s).toInt(&ok);
    return ok ? n : 0;
}

} // namespace

const QStringList &choosableKinds()
{
    static const QStringList list = [] {
        QStringList l;
        for (int i = 0; i < 14; ++i)
            l << QString::fromLatin1(kKinds[i].name);
        return l;
    }();
    return list;
}

const QStringList &scriptOnlyKinds()
{
    static const QStringList list = {QString::fromLatin1(kBlock), QString::fromLatin1(kBlockEnd),
                                     QString::fromLatin1(kDebugger)};
    return list;
}

QString kindName(OperationKind kind)
{
    // None has no entry in the table, so it falls out of the loop and gives the empty name.
    for (const auto &e : kKinds)
        if (e.kind == kind)
            return QString::fromLatin1(e.name);
    return {};
}

OperationKind kindFromName(const QString &name)
{
    for (const auto &e : kKinds)
        if (name == QLatin1String(e.name))
            return e.kind;
    return OperationKind::None;
}

// --- Message -------------------------------------------------------------------

int messageCode(const QString &kind)
{
    if (kind == QLatin1String(kMessageBox))
        return 0;
    if (kind == QLatin1String(kMessageStatusBar))
        return 1;
    if (kind == QLatin1String(kMessagePopup))
        return 2;
    // Report has no test of its own: it shares code 3 with empty and unknown kinds. Such a kind
    // therefore comes back as Report when its code is read with messageKindForCode.
    return 3;
}

QString messageKindForCode(const QString &code)
{
    const QString c = trimBlanks(code);
    if (c == QLatin1String("0"))
        return QString::fromLatin1(kMessageBox);
    if (c == QLatin1String("1"))
        return QString::fromLatin1(kMessageStatusBar);
    if (c == QLatin1String("3"))
        return QString::fromLatin1(kMessageReport);
    return QString::fromLatin1(kMessagePopup);
}

// --- Recordset -------------------------------------------------------------------

const std::vector<RecordsetCommand> &recordsetCommands()
{
    // Codes are text because they mix digits, letters and pairs such as "SS". Both lookups below
    // return the first match, so names and codes must each stay unique for a command to survive
    // the way to its code and back.
    static const std::vector<RecordsetCommand> list = {
        {"First", "1"},
        {"Previous row", "2"},
        {"Next row", "3"},
        {"Last", "4"},
        {"Previous page", "5"},
        {"Next page", "6"},
        {"Refresh", "0"},
        {"Post row", "S"},
        {"Undo", "A"},
        {"Prepare insert", "I"},
        {"Delete row", "C"},
        {"Locate", "L"},
        {"Delete all rows", "D"},
        {"Lock rows", "K"},
        {"Aggregate", "G"},
        {"Prepare bulk insert", "B"},
        {"Bulk end", "E"},
        {"Snapshot start", "SS"},
        {"Snapshot attach", "SA"},
        {"Snapshot sync", "SM"},
        {"Snapshot clear", "SC"},
    };
    return list;
}

QString recordsetCode(const QString &command)
{
    for (const auto &c : recordsetCommands())
        if (command == QLatin1String(c.name))
            return QString::fromLatin1(c.code);
    return {};
}

QString recordsetCommandForCode(const QString &code)
{
    for (const auto &c : recordsetCommands())
        if (code == QLatin1String(c.code))
            return QString::fromLatin1(c.name);
    // The fallback looks the same as a real "0", so a caller that must tell an unknown code from
    // Refresh has to check the code itself.
    return QString::fromLatin1(kRefresh);
}

QString composeRecordsetReference(const QString &view, const QString &command)
{
    return QString(kFieldRefMark) + view + kSep + command;
}

RecordsetReference parseRecordsetReference(const QString &q7ref)
{
    RecordsetReference r;
    // A reference without the leading mark is accepted too. With the mark, start is 1: for the
    // mark followed by "v1::First" the separator is found at 3, the view is the 2 characters from
    // 1, and the command starts at 5.
    qsizetype start = q7ref.startsWith(kFieldRefMark) ? 1 : 0;
    const qsizetype sep = q7ref.indexOf(kSep, start);
    if (sep < 0) {
        r.view = q7ref.mid(start);
        return r;
    }
    r.view = q7ref.mid(start, sep - start);
    r.command = q7ref.mid(sep + 2);
    return r;
}

// --- Execute action ------------------------------------------------------------------

QString composeActionReference(const ActionReference &ref)
{
    // The second separator is written even when no loop part follows, so action "Load" with
    // condition "True" gives "Load::True::".
    QString s = ref.action + kSep + ref.endCondition + kSep;
    if (ref.hasLoopPart)
        s += QString(kFieldRefMark) + ref.loopView + kSep + ref.order;
    return s;
}

ActionReference parseActionReference(const QString &q7ref)
{
    // Each missing separator ends the parsing early with the later members at their defaults. For
    // "Load::12::" followed by the mark and "v1::Ascending", a is 4 and b is 8, so the condition
    // is the 2 characters from 6 and the rest starts at 10.
    ActionReference r;
    const qsizetype a = q7ref.indexOf(kSep);
    if (a < 0) {
        r.action = q7ref;
        return r;
    }
    r.action = q7ref.left(a);
    const qsizetype b = q7ref.indexOf(kSep, a + 2);
    if (b < 0) {
        r.endCondition = q7ref.mid(a + 2);
        return r;
    }
    r.endCondition = q7ref.mid(a + 2, b - a - 2);
    const QString rest = q7ref.mid(b + 2);
    // The loop part is recognised by its mark alone. Other text after the second separator is
    // dropped, and composing the result again will not bring it back.
    if (rest.startsWith(kFieldRefMark)) {
        r.hasLoopPart = true;
        // The search starts after the mark, and c counts from the start of rest, mark included;
        // hence the length c - 1 for the view name.
        const qsizetype c = rest.indexOf(kSep, 1);
        if (c < 0) {
            r.loopView = rest.mid(1);
        } else {
            r.loopView = rest.mid(1, c - 1);
            r.order = rest.mid(c + 2);
        }
    }
    return r;
}

QString composeEditorActionReference(const QString &action, const QString &endCondition,
                                     const QString &loopView)
{
    ActionReference r;
    r.action = action;
    r.endCondition = endCondition;
    r.hasLoopPart = true;
    r.loopView = loopView;
    r.order = QStringLiteral("Ascending");
    return composeActionReference(r);
}

std::optional<QString> endConditionLiteral(const QString &endCondition)
{
    // The tests are case-sensitive and anything they don't match counts as a number: "true" gives
    // nullopt just as "12" does. The text is not checked for digits here.
    if (endCondition.isEmpty() || endCondition == QLatin1String("0")
        || endCondition == QLatin1String("True"))
        return QStringLiteral("True");
    if (endCondition == QLatin1String("False"))
        return QStringLiteral("False");
    return std::nullopt;
}

// --- Print ------------------------------------------------------------------------------

QString composePrintReference(int model, int pdf, int printer)
{
    return QString::number(model) + u':' + QString::number(pdf) + u':' + QString::number(printer);
}

PrintReference parsePrintReference(const QString &q7ref)
{
    // Parts keep their positions: an empty part is 0 rather than letting the
    // later parts move forward.
    const QStringList parts = q7ref.split(u':');
    // For "3::7" the split gives "3", "" and "7", so the model is 3, the PDF 0 and the printer 7.
    // Parts after the third are ignored.
    PrintReference r;
    if (parts.size() > 0)
        r.model = toNumber(parts[0]);
    if (parts.size() > 1)
        r.pdf = toNumber(parts[1]);
    if (parts.size() > 2)
        r.printer = toNumber(parts[2]);
    return r;
}

std::vector<PrintResource> parsePrintResourceList(const QString &callparam)
{
    std::vector<PrintResource> out;
    // Each group ends with the section mark, so the split leaves an empty piece after the last
    // one; skipping empty parts keeps it from becoming a resource.
    for (const QString &group : callparam.split(kSection, Qt::SkipEmptyParts)) {
        if (trimBlanks(group).isEmpty())
            continue;
        // A complete group splits into seven pieces, of which the last is empty and never read. A
        // group with fewer than six pieces is filled up with empty values so that the indexing
        // below stays in range.
        QStringList v = group.split(u'|');
        // A closed group has a final empty piece after the last bar.
        while (v.size() < 6)
            v << QString();
        PrintResource r;
        r.id = v[0];
        r.parent = v[1];
        r.program = v[2];
        r.resource = v[3];
        r.masterFields = v[4];
        r.indexFields = v[5];
        out.push_back(std::move(r));
    }
    return out;
}

namespace {
QString printGroup(const PrintResource &r, bool blankAll)
{
    auto val = [&](const QString &s, bool blankIfEmpty) -> QString {
        return (s.isEmpty() && blankIfEmpty ? QStringLiteral(" ") : s) + u'|';
    };
    // The reader stores one blank for every empty value; the editor writes a
    // blank after the parent id of every group and other values as they are.
    const QString parent = blankAll ? val(r.parent, true) : r.parent + QStringLiteral(" |");
    // An empty parent id gives " |" in both forms. For parent "r1" the reader form writes "r1|"
    // and the editor form "r1 |". Since parsing doesn't trim values, that blank becomes part of
    // the parent id when the editor form is read back.
    return val(r.id, blankAll) + parent + val(r.program, blankAll)
         + val(r.resource, blankAll) + val(r.masterFields, blankAll)
         + val(r.indexFields, blankAll) + kSection;
}
} // namespace

QString composePrintResourceList(const std::vector<PrintResource> &resources)
{
    QString s;
    for (const auto &r : resources)
        s += printGroup(r, true);
    return s;
}

QString composeEditorPrintResourceList(const std::vector<PrintResource> &resources)
{
    QString s;
    for (const auto &r : resources)
        s += printGroup(r, false);
    return s;
}

// --- Return parameter ----------------------------------------------------------------------

QString composeReturnParameterReference(int id, const QString &name)
{
    return QString::number(id) + kSep + name;
}

QString returnParameterId(const QString &q7ref)
{
    // The cut is at a single colon, which is also the first half of the separator: "12::Total"
    // gives "12". Text without a colon is returned whole.
    const qsizetype c = q7ref.indexOf(u':');
    return c < 0 ? q7ref : q7ref.left(c);
}

// --- call parameter lines ---------------------------------------------------------------------

std::vector<CallParameter> parseCallParameterLines(const QString &callparam)
{
    std::vector<CallParameter> out;
    for (const QString &raw : splitLines(callparam)) {
        // Only a truly empty line is skipped. A line of blanks still holds a position and becomes
        // a Null parameter below, which keeps the count equal to that of callParameterCount.
        if (raw.isEmpty())
            continue;
        const QString line = trimBlanks(raw);
        CallParameter p;
        // The order of the tests decides the kind: an expression reference is recognised anywhere
        // in the line, so it must be looked for before the field mark. For "[q7exp_12]" the digits
        // after the opening give expression 12.
        if (line.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0 || line.isEmpty()) {
            p.kind = CallParameter::Kind::Null;
        } else if (const qsizetype e = line.indexOf(kExpRefOpen); e >= 0) {
            p.kind = CallParameter::Kind::Expression;
            p.expression = leadingNumber(line, e + kExpRefOpen.size(), 8);
        } else if (line.startsWith(kFieldRefMark)) {
            p.kind = CallParameter::Kind::Field;
            const qsizetype sep = line.indexOf(kFieldSepMark);
            if (sep < 0) {
                p.view = line.mid(1);
            } else {
                p.view = line.mid(1, sep - 1);
                p.field = line.mid(sep + 1);
            }
        } else {
            p.kind = CallParameter::Kind::Text;
            // The text is taken from raw, not from the trimmed line, so the blanks around a
            // literal are kept.
            p.text = raw;
        }
        out.push_back(std::move(p));
    }
    return out;
}

QString callParameterLine(const CallParameter &p)
{
    switch (p.kind) {
    case CallParameter::Kind::Null:
        return QStringLiteral("null");
    case CallParameter::Kind::Expression:
        return kExpRefOpen + QString::number(p.expression) + u']';
    case CallParameter::Kind::Field:
        // A view alone is written without the separator mark, matching the parser, which leaves
        // field empty when it finds none.
        return QString(kFieldRefMark) + p.view
             + (p.field.isEmpty() ? QString() : QString(kFieldSepMark) + p.field);
    case CallParameter::Kind::Text:
        return p.text;
    }
    return {};
}

QString composeCallParameterLines(const std::vector<CallParameter> &params)
{
    QStringList lines;
    for (const auto &p : params)
        lines << callParameterLine(p);
    return lines.join(QStringLiteral("\r\n"));
}

QString composeEditorCallParameterLines(const std::vector<CallParameter> &params)
{
    // Only nulls at the end go, because an earlier one holds the position of the parameters after
    // it: expression, null, field, null becomes three lines. When all are null the result is
    // empty.
    size_t n = params.size();
    while (n > 0 && params[n - 1].kind == CallParameter::Kind::Null)
        --n;
    QString s;
    for (size_t i = 0; i < n; ++i)
        s += callParameterLine(params[i]) + QStringLiteral("\r\n");
    return s;
}

int callParameterCount(const QString &callparam)
{
    int n = 0;
    for (const QString &line : splitLines(callparam))
        if (!line.isEmpty())
            ++n;
    return n;
}

// --- locate key list ----------------------------------------------------------------------------

QString composeLocateKeys(const std::vector<LocateKey> &keys, const QString &program)
{
    QStringList items;
    // Field "COD" with expression 12 in program "P" gives "COD" in quotes followed by
    // =>P_exp_12().
    for (const auto &k : keys)
        items << u'"' + k.field + QStringLiteral("\"=>") + program + QStringLiteral("_exp_")
                     + QString::number(k.expression) + QStringLiteral("()");
    return items.join(u',');
}

std::vector<LocateKey> parseLocateKeys(const QString &callparam)
{
    std::vector<LocateKey> out;
    qsizetype pos = 0;
    const QString arrow = QStringLiteral("=>");
    while (true) {
        // Each arrow yields one key, even when its name or number can't be read (they stay empty
        // and 0), so the result has as many entries as locateKeyCount reports.
        const qsizetype a = callparam.indexOf(arrow, pos);
        if (a < 0)
            break;
        // The key name: the quoted text before the arrow.
        LocateKey k;
        qsizetype q2 = a - 1;
        // Blanks between the closing quote and the arrow are skipped. The limit pos, just after
        // the previous arrow, keeps the search from taking text that belongs to the key before.
        while (q2 >= pos && callparam[q2].unicode() <= 0x20)
            --q2;
        if (q2 >= pos && callparam[q2] == u'"') {
            const qsizetype q1 = callparam.lastIndexOf(u'"', q2 - 1);
            if (q1 >= pos)
                k.field = callparam.mid(q1 + 1, q2 - q1 - 1);
        } else {
            // An unquoted name runs from the last comma, or from the previous arrow when there is
            // no comma in between.
            const qsizetype c = callparam.lastIndexOf(u',', a);
            const qsizetype from = c >= pos ? c + 1 : pos;
            k.field = trimBlanks(callparam.mid(from, a - from));
        }
        // The value: the expression call after the arrow.
        const qsizetype e = callparam.indexOf(QStringLiteral("_exp_"), a);
        const qsizetype next = callparam.indexOf(arrow, a + 2);
        // A call found beyond the next arrow belongs to a later key, so this key keeps 0 instead
        // of borrowing that number. The 5 is the length of "_exp_".
        if (e >= 0 && (next < 0 || e < next))
            k.expression = leadingNumber(callparam, e + 5, 8);
        out.push_back(std::move(k));
        pos = a + 2;
    }
    return out;
}

int locateKeyCount(const QString &callparam)
{
    return int(callparam.count(QStringLiteral("=>")));
}

} // namespace kv::ops
