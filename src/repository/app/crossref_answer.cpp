/*
 * Turns the raw output of an inspect run into a tree of captioned nodes, or into a message when no
 * answer can be read from it. The text is first checked for a closing brace, then parsed from one
 * candidate start after another until a parse reaches the very end. The members found are laid out
 * as a flat node list under the root, moved below their parents by name, and only then entered in
 * the child lists. Nodes refer to each other by index, so their positions in the list must not
 * change once assigned.
 */
#include "repository/app/crossref_answer.h"

#include <QHash>

namespace kv {

namespace {

// A small strict JSON reader over UTF-16 text that keeps the member order of
// the one object it is asked for; nested values of other members are only
// stepped over.
class Reader {
public:
    // The reader holds bare pointers into text, which must outlive it, and from must lie within
    // the text; readCrossRefObject checks that range.
    Reader(const QString &text, qsizetype from) : p(text.constData() + from), end(text.constData() + text.size()) {}

    // Succeeds only when nothing but blanks follows the closing brace, which is how a false start
    // inside a warning gets rejected. On failure, out may already hold some members.
    bool object(QList<CrossRefMember> &out)
    {
        blanks();
        if (!take(u'{'))
            return false;
        blanks();
        if (take(u'}'))
            return atEnd();
        for (;;) {
            // After a comma the loop demands another name, so a trailing comma as in {"a":1,}
            // fails.
            blanks();
            CrossRefMember m;
            if (!string(&m.name))
                return false;
            blanks();
            if (!take(u':'))
                return false;
            blanks();
            bool four = false;
            if (!memberValue(m, four))
                return false;
            // A member of another shape must still be valid JSON, but it is dropped here.
            if (four)
                out.append(std::move(m));
            blanks();
            if (take(u','))
                continue;
            if (take(u'}'))
                return atEnd();
            return false;
        }
    }

private:
    // value() calls itself for each nested level, so this bounds the stack. Depths 0 to 256 are
    // read; a value at depth 257 makes the whole object fail.
    static constexpr int kMaxDepth = 256;

    bool atEnd()
    {
        blanks();
        return p == end;
    }
    void blanks()
    {
        while (p < end && (*p == u' ' || *p == u'\t' || *p == u'\n' || *p == u'\r'))
            ++p;
    }
    bool take(char16_t c)
    {
        if (p < end && *p == c) {
            ++p;
            return true;
        }
        return false;
    }
    static int hex(QChar c)
    {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            return u - u'0';
        if (u >= u'a' && u <= u'f')
            return u - u'a' + 10;
        if (u >= u'A' && u <= u'F')
            return u - u'A' + 10;
        return -1;
    }
    // Exactly four digits are needed, and p moves only on success. For 00e9 the sum runs 0, 0, 14,
    // 14 * 16 + 9 = 233. A surrogate pair comes from two escapes in a row, each adding one half.
    bool hex4(char16_t &v)
    {
        if (end - p < 4)
            return false;
        int r = 0;
        for (int i = 0; i < 4; ++i) {
            const int h = hex(p[i]);
            if (h < 0)
                return false;
            r = r * 16 + h;
        }
        p += 4;
        v = char16_t(r);
        return true;
    }
    // A JSON string; into out when given.
    bool string(QString *out)
    {
        if (!take(u'"'))
            return false;
        // Start of the stretch not yet copied. Plain characters are appended in whole runs: for
        // ab\ncd first "ab", then the line feed, then "cd".
        const QChar *run = p;
        for (;;) {
            if (p >= end)
                return false;
            const char16_t c = p->unicode();
            if (c == u'"') {
                if (out)
                    out->append(run, p - run);
                ++p;
                return true;
            }
            // JSON allows control characters in a string only as escapes, so a raw line break ends
            // the attempt.
            if (c < 0x20)
                return false;
            if (c != u'\\') {
                ++p;
                continue;
            }
            if (out)
                out->append(run, p - run);
            ++p;
            // The text may stop right after the backslash, so the end is tested again before the
            // escape letter is read.
            if (p >= end)
                return false;
            const char16_t e = p->unicode();
            ++p;
            char16_t v = 0;
            switch (e) {
            case u'"': v = u'"'; break;
            case u'\\': v = u'\\'; break;
            case u'/': v = u'/'; break;
            case u'b': v = u'\b'; break;
            case u'f': v = u'\f'; break;
            case u'n': v = u'\n'; break;
            case u'r': v = u'\r'; break;
            case u't': v = u'\t'; break;
            case u'u':
                if (!hex4(v))
                    return false;
                break;
            default:
                return false;
            }
            if (out)
                out->append(QChar(v));
            // The next run starts behind the escape, otherwise its raw characters would be copied
            // as well.
            run = p;
        }
    }
    // p moves only when the full word matches. What follows is not looked at: in truex the x is
    // left for the caller, which finds neither a comma nor a closing bracket and fails.
    bool literal(const char *word)
    {
        const QChar *q = p;
        for (; *word; ++word, ++q)
            if (q >= end || *q != QLatin1Char(*word))
                return false;
        p = q;
        return true;
    }
    bool digits()
    {
        const QChar *start = p;
        while (p < end && p->unicode() >= u'0' && p->unicode() <= u'9')
            ++p;
        return p > start;
    }
    bool number()
    {
        take(u'-');
        // A leading zero stands alone. In 012 only the 0 is taken, and the leftover 12 makes the
        // caller fail.
        if (take(u'0')) {
        } else if (!digits()) {
            return false;
        }
        // A point must have digits after it, so 1. is refused; the exponent below has the same
        // rule after its optional sign.
        if (take(u'.') && !digits())
            return false;
        if (p < end && (*p == u'e' || *p == u'E')) {
            ++p;
            if (!take(u'+'))
                take(u'-');
            if (!digits())
                return false;
        }
        return true;
    }
    // Any value, stepped over.
    bool value(int depth)
    {
        if (depth > kMaxDepth || p >= end)
            return false;
        const char16_t c = p->unicode();
        if (c == u'"')
            return string(nullptr);
        if (c == u'{') {
            ++p;
            blanks();
            // The empty object is settled before the loop, since the loop insists on a name.
            if (take(u'}'))
                return true;
            for (;;) {
                blanks();
                if (!string(nullptr))
                    return false;
                blanks();
                if (!take(u':'))
                    return false;
                blanks();
                if (!value(depth + 1))
                    return false;
                blanks();
                if (take(u','))
                    continue;
                return take(u'}');
            }
        }
        if (c == u'[') {
            ++p;
            blanks();
            if (take(u']'))
                return true;
            for (;;) {
                blanks();
                if (!value(depth + 1))
                    return false;
                blanks();
                if (take(u','))
                    continue;
                return take(u']');
            }
        }
        if (c == u't')
            return literal("true");
        if (c == u'f')
            return literal("false");
        if (c == u'n')
            return literal("null");
        // Whatever starts with no other known character is tried as a number, so stray characters
        // fail here.
        return number();
    }
    // A member's value: four texts fill m, anything else is stepped over.
    bool memberValue(CrossRefMember &m, bool &four)
    {
        // Kept so that an array of another shape can be read a second time from its bracket.
        const QChar *start = p;
        if (take(u'[')) {
            // The order of the four texts in the answer: parent, caption, icon, kind.
            QString *fields[4] = {&m.parent, &m.caption, &m.icon, &m.kind};
            int n = 0;
            for (;;) {
                blanks();
                // Leaves the loop for a fifth element, an element that is not a text, or an empty
                // array. Testing n == 4 first also keeps fields[n] within its bounds.
                if (n == 4 || p >= end || *p != u'"')
                    break;
                if (!string(fields[n]))
                    return false;
                ++n;
                blanks();
                if (take(u','))
                    continue;
                if (take(u']')) {
                    // Shorter arrays such as ["a","b"] are valid but leave four false, so object()
                    // drops the member.
                    four = n == 4;
                    return true;
                }
                return false;
            }
            // Not a plain array of texts: read it again as any value.
            p = start;
            m.parent.clear();
            m.caption.clear();
            m.icon.clear();
            m.kind.clear();
        }
        return value(0);
    }

    const QChar *p;
    const QChar *end;
};

// Tries each "{\"" in turn; a warning of the interpreter may hold the pair
// before the answer. Bounded so that text full of the pair stays linear.
bool findObject(const QString &text, QList<CrossRefMember> &members)
{
    constexpr int kMaxStarts = 32;
    qsizetype at = text.indexOf(QLatin1String("{\""));
    for (int tries = 0; at >= 0 && tries < kMaxStarts; ++tries) {
        // A failed attempt may have left members behind, and they must not mix with those of the
        // next start.
        members.clear();
        if (readCrossRefObject(text, at, members))
            return true;
        at = text.indexOf(QLatin1String("{\""), at + 1);
    }
    members.clear();
    // An empty object holds no pair; it has no root either.
    return false;
}

} // namespace

bool readCrossRefObject(const QString &text, qsizetype from, QList<CrossRefMember> &members)
{
    // Checked before any pointer is formed. A start equal to the size is allowed and simply fails
    // at the missing brace.
    if (from < 0 || from > text.size())
        return false;
    Reader r(text, from);
    return r.object(members);
}

// Kinds are matched with their exact letter case; field, formula and sql_formula share one image.
int crossRefImage(const QString &kind)
{
    static const QHash<QString, int> images = {
        {QStringLiteral("view"), 0},      {QStringLiteral("act"), 1},   {QStringLiteral("aggregate"), 2},
        {QStringLiteral("ctrl"), 3},      {QStringLiteral("field"), 6}, {QStringLiteral("formula"), 6},
        {QStringLiteral("sql_formula"), 6}, {QStringLiteral("form"), 9}, {QStringLiteral("io"), 10},
        {QStringLiteral("menu"), 12},     {QStringLiteral("par"), 13},  {QStringLiteral("prg"), 14},
        {QStringLiteral("step"), 15},     {QStringLiteral("table"), 16}, {QStringLiteral("var"), 17},
        {QStringLiteral("exp"), 18},
    };
    return images.value(kind, -1);
}

CrossRefTree readCrossRefAnswer(const QString &output)
{
    CrossRefTree tree;
    const QString text = output.trimmed();
    // Output cut short or followed by other text is caught here. The message ends with the last
    // character seen, so output ending in "Done." gives "Unterminated JSON:."; empty output gives
    // the label alone.
    if (!text.endsWith(QLatin1Char('}'))) {
        tree.message = kUnterminatedJson + (text.isEmpty() ? QString() : QString(text.back()));
        return tree;
    }
    QList<CrossRefMember> members;
    if (!findObject(text, members)) {
        // Only the first line of the output is shown, below the label, to keep a long output out
        // of the message.
        const qsizetype nl = text.indexOf(QLatin1Char('\n'));
        tree.message = kInvalidCrossRefAnswer + QLatin1Char('\n') + (nl < 0 ? text : text.left(nl)).trimmed();
        return tree;
    }
    qsizetype rootAt = -1;
    for (qsizetype i = 0; i < members.size(); ++i)
        if (members.at(i).parent == QLatin1String("0")) {
            rootAt = i;
            break;
        }
    if (rootAt < 0) {
        tree.message = kInvalidCrossRefAnswer;
        return tree;
    }
    const CrossRefMember &root = members.at(rootAt);
    CrossRefNode top;
    top.caption = root.caption;
    // The file name has 16 characters, so comparing the tail accepts any folder in front of it. In
    // this case all other members are ignored and the tree is the root plus one node saying that
    // nothing was found.
    if (root.icon.right(16).compare(QLatin1String("folder_error.png"), Qt::CaseInsensitive) == 0) {
        top.image = kCrossRefNothingFoundImage;
        top.children.append(1);
        tree.nodes.append(top);
        CrossRefNode none;
        none.caption = kNoMatchesFound;
        none.parent = 0;
        tree.nodes.append(none);
        return tree;
    }
    top.image = kCrossRefRootImage;
    tree.nodes.append(top);

    // Every member but those with parent "0" becomes a node under the root.
    QList<QString> parentKeys;
    QHash<QString, int> byName;
    tree.nodes.reserve(members.size() + 1);
    parentKeys.reserve(members.size());
    byName.reserve(members.size());
    for (const CrossRefMember &m : std::as_const(members)) {
        if (m.parent == QLatin1String("0"))
            continue;
        CrossRefNode n;
        n.caption = m.caption;
        n.image = crossRefImage(m.kind);
        // Every node starts under the root and stays there if its parent key turns out to name no
        // member.
        n.parent = 0;
        const int index = int(tree.nodes.size());
        tree.nodes.append(std::move(n));
        // Kept beside the nodes because a parent may come later in the text than its child. The
        // key "[root]" is looked up as a member named "_root_".
        parentKeys.append(m.parent == QLatin1String("[root]") ? QStringLiteral("_root_") : m.parent);
        byName.insert(m.name, index); // a later duplicate name takes the name
    }
    // Re-link in member order; a move that would close a cycle is left out,
    // so every node stays reachable from the root.
    for (int index = 1; index < tree.nodes.size(); ++index) {
        // The root has no entry in parentKeys, so the key of node index is at index - 1.
        const auto it = byName.constFind(parentKeys.at(index - 1));
        if (it == byName.constEnd() || it.value() == index)
            continue;
        // Walks up from the wanted parent until it meets the root or the node itself. If A names B
        // and B names A, A moves below B first; for B the walk goes from A to B, so B stays under
        // the root. The walk ends because no earlier move closed a cycle.
        int up = it.value();
        while (up > 0 && up != index)
            up = tree.nodes.at(up).parent;
        if (up == index)
            continue;
        tree.nodes[index].parent = it.value();
    }
    // Child lists are filled only after all moves, in index order, so siblings keep the order of
    // the text.
    for (int index = 1; index < tree.nodes.size(); ++index)
        tree.nodes[tree.nodes.at(index).parent].children.append(index);
    return tree;
}

namespace {
// Writes the node, then its children one level deeper; it ends because the links hold no cycle. A
// node at level 1 with image 6 gives two blanks, the caption and [6].
void dumpNode(const CrossRefTree &tree, int index, int level, QString &out)
{
    const CrossRefNode &n = tree.nodes.at(index);
    out += QString(level * 2, QLatin1Char(' ')) + n.caption + QStringLiteral(" [") + QString::number(n.image)
           + QStringLiteral("]\n");
    for (int child : n.children)
        dumpNode(tree, child, level + 1, out);
}
} // namespace

QString dumpCrossRefTree(const CrossRefTree &tree)
{
    // A tree without nodes has no index 0 to start from, so the message takes its place.
    if (!tree.ok())
        return tree.message;
    QString out;
    dumpNode(tree, 0, 0, out);
    return out;
}

} // namespace kv
