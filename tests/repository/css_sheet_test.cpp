/*
 * Checks the helpers behind choosing a CSS class: decoding a sheet's bytes to text and encoding
 * them back, finding a class's rule in that text, building a preview page, forming the stored
 * selection and locating the sheet on disk. decodeCssSheet records encoding and line ends beside
 * the text, and encodeCssSheet gets them back with it to restore the bytes. The tests share no
 * state; the one on sheet files builds its own temporary folder.
 */
#include "repository/choosers/css_classes.h"
#include "repository/choosers/css_sheet.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace kv;

namespace {

QString L(const char *s) { return QString::fromUtf8(s); }

// The four kinds of sheet file: the memo always sees "\n" line ends, and the
// bytes written back are the bytes read.
TEST(CssSheet, ReadAndWriteKeepEncodingAndLineEnds)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        bool utf8, crlf;
        QString text;
    };
    const QString e = QString(QChar(0xE9));
    // In the code page cases E9 is followed by a space, which is not valid UTF-8, while C3 A9 is
    // the UTF-8 form of the same letter. Bytes 81 and 8F must become characters of the same number
    // and be written back as those bytes.
    const std::vector<Case> cases = {
        {"CR LF, code page", QByteArray(".caf\xE9 {\r\n color: red;\r\n}\r\n"), false, true,
         ".caf" + e + " {\n color: red;\n}\n"},
        {"LF, code page", QByteArray(".caf\xE9 {\n}\n"), false, false, ".caf" + e + " {\n}\n"},
        {"CR LF, UTF-8", QByteArray(".caf\xC3\xA9 {\r\n}\r\n"), true, true, ".caf" + e + " {\n}\n"},
        {"LF, UTF-8", QByteArray(".caf\xC3\xA9 {\n}\n"), true, false, ".caf" + e + " {\n}\n"},
        {"markers survive", QByteArray(".a\x81\x8F {\r\n}\r\n"), false, true,
         ".a" + QString(QChar(0x81)) + QString(QChar(0x8F)) + " {\n}\n"},
    };
    for (const Case &c : cases) {
        const CssSheetText sheet = decodeCssSheet(c.bytes);
        EXPECT_EQ(sheet.utf8, c.utf8) << c.name;
        EXPECT_EQ(sheet.crlf, c.crlf) << c.name;
        EXPECT_EQ(sheet.text, c.text) << c.name;
        EXPECT_FALSE(sheet.text.contains(u'\r')) << c.name;
        EXPECT_EQ(encodeCssSheet(sheet), c.bytes) << c.name;
        EXPECT_EQ(cssClassList(sheet.text).size(), 1) << c.name;
    }
}

// The head of a class's rule: the class taken literally, not a longer name
// that begins with it, letter case ignored, on one line.
TEST(CssSheet, RuleHeadOfAClass)
{
    struct Case {
        const char *text, *cls;
        const char *head;   // nullptr: no match
    };
    // The classes a+b and a.b would match .aab and .axb if they went into a pattern unescaped.
    const std::vector<Case> cases = {
        {".boxer { a }\n.box {\n}", "box", ".box {"},
        {"p.BOX{}", "box", ".BOX{"},
        {".a+b { }\n.aab { }", "a+b", ".a+b {"},
        {".aab { }", "a+b", nullptr},
        {".a.b:hover, .c {", "a.b", ".a.b:hover, .c {"},
        {".axb {", "a.b", nullptr},
        {".box\n{", "box", nullptr},
        {"div.panel, p {", "div.panel, p", nullptr},
        {"#main{", "main", nullptr},
        {".x {", "", nullptr},
    };
    for (const Case &c : cases) {
        const QString text = L(c.text);
        const TextSpan s = cssRuleHead(text, L(c.cls));
        // A span of length 0 is the sign for no match, so its start is not looked at.
        if (!c.head) {
            EXPECT_EQ(s.length, 0) << c.text;
            continue;
        }
        EXPECT_EQ(text.mid(s.start, s.length), L(c.head)) << c.text;
    }
}

TEST(CssSheet, PreviewEscapesTheClassAndKeepsTheSheet)
{
    // The class tries to close the attribute and open a script element, so it must be escaped in
    // both places where it is shown.
    const QString html = cssPreviewHtml(L(".a { color: red; }"), L("x\"><script>y"));
    EXPECT_TRUE(html.contains(L("<style type=\"text/css\">\n.a { color: red; }\n</style>")));
    EXPECT_FALSE(html.contains(L("<!--")));
    EXPECT_FALSE(html.contains(L("<script>")));
    EXPECT_TRUE(html.contains(L("<p class=\"x&quot;&gt;&lt;script&gt;y\">x&quot;&gt;&lt;script&gt;y</p>")));
    EXPECT_TRUE(html.contains(L("<title>Untitled Document</title>")));
    EXPECT_TRUE(html.contains(L("charset=iso-8859-1")));
}

TEST(CssSheet, SelectionIsTheExpressionReferenceOrTheClass)
{
    // An expression number wins over the class.
    EXPECT_EQ(cssSelection(L("7"), L("box")), L("[q7exp_7]"));
    EXPECT_EQ(cssSelection(L(""), L("box")), L("box"));
    EXPECT_EQ(cssSelection(L(""), L("")), L(""));
}

// The sheet of the application: a plain name under htdocs/css/, the default
// for an empty name, and never a name with a folder part.
TEST(CssSheet, ExistingSheetOfTheApplication)
{
    QTemporaryDir tmp;
    const QString home = tmp.path() + "/";
    QDir().mkpath(home + "htdocs/css");
    // x.css is put at both places that ../x.css and ../../x.css lead to from htdocs/css, so an
    // empty result for them comes from the folder part and not from a file that is absent.
    for (const char *f : {"htdocs/css/site.css", "htdocs/css/default.css", "x.css", "htdocs/x.css"}) {
        QFile file(home + f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(existingCssSheet(home, L("site.css")), home + "htdocs/css/site.css");
    EXPECT_EQ(existingCssSheet(home, L("")), home + "htdocs/css/default.css");
    EXPECT_EQ(existingCssSheet(home, L("missing.css")), QString());
    EXPECT_EQ(existingCssSheet(home, L("../x.css")), QString());
    EXPECT_EQ(existingCssSheet(home, L("../../x.css")), QString());
    EXPECT_EQ(existingCssSheet(home, L("..")), QString());
    EXPECT_EQ(existingCssSheet(QString(), L("site.css")), QString());
}

} // namespace
