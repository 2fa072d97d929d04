// The inspect answer read into a tree: member order of the text, the root
// rule, the messages, kinds to images, re-linking with cycles, noise before
// the object and members that are not four texts.
#include "repository/app/crossref_answer.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Holds an answer and what dumpCrossRefTree must give for it. A readable answer dumps as a tree
// and a refused one as its error message, so the same field serves both and the loop needs no
// branch.
struct AnswerCase {
    const char *what;
    const char *answer;
    const char *dump;
};

// A dump line has two spaces of indent per level, the caption, and the image number in brackets.
// In the second case member v names p as its parent and p hangs under [root], so v_ord stands at
// level two with four spaces, and its kind view gives [0]. The root shows 7 whatever its fourth
// text, or 8 for the error folder. A kind outside the table, or in other letter case such as VIEW,
// gives -1. ParentLinksAndChildrenAgree picks its answer by index 1, so an entry put before that
// one changes what it tests.
const AnswerCase kCases[] = {
    {"members in text order, not sorted",
     R"({"z":["0","Uses of ORD","folder.png","prg"],"b":["[root]","ordini","p.png","prg"],)"
     R"("a":["[root]","clienti","p.png","prg"]})",
     "Uses of ORD [7]\n  ordini [14]\n  clienti [14]\n"},
    {"nested by parent names, [root] stays under the root",
     R"({"r":["0","root","f.png","x"],"p":["[root]","ordini","i","prg"],"v":["p","v_ord","i","view"],)"
     R"("f":["v","qta sum","i","field"],"e":["p","12","i","exp"],"t":["[root]","clienti","i","table"]})",
     "root [7]\n  ordini [14]\n    v_ord [0]\n      qta sum [6]\n    12 [18]\n  clienti [16]\n"},
    {"a child listed before its parent is moved all the same",
     R"({"r":["0","root","f.png",""],"c":["p","child","i","act"],"p":["[root]","parent","i","prg"]})",
     "root [7]\n  parent [14]\n    child [1]\n"},
    {"every kind has its image",
     R"({"r":["0","R","","" ],"1":["[root]","a","","view"],"2":["[root]","b","","act"],)"
     R"("3":["[root]","c","","aggregate"],"4":["[root]","d","","ctrl"],"5":["[root]","e","","formula"],)"
     R"("6":["[root]","f","","sql_formula"],"7":["[root]","g","","form"],"8":["[root]","h","","io"],)"
     R"("9":["[root]","i","","menu"],"10":["[root]","j","","par"],"11":["[root]","k","","step"],)"
     R"("12":["[root]","l","","var"],"13":["[root]","m","","other"],"14":["[root]","n","","VIEW"]})",
     "R [7]\n  a [0]\n  b [1]\n  c [2]\n  d [3]\n  e [6]\n  f [6]\n  g [9]\n  h [10]\n  i [12]\n  j [13]\n"
     "  k [15]\n  l [17]\n  m [-1]\n  n [-1]\n"},
    {"nothing found: folder_error.png in any case",
     R"({"r":["0","Uses of X","icons/FOLDER_Error.PNG","x"],"a":["[root]","ignored","i","prg"]})",
     "Uses of X [8]\n  No matches found [-1]\n"},
    {"the root is the first member with parent 0",
     R"({"a":["[root]","early","i","prg"],"r":["0","root","i",""],"s":["0","second root","i",""]})",
     "root [7]\n  early [14]\n"},
    {"a parent cycle keeps its members reachable",
     R"({"r":["0","root","i",""],"a":["b","A","i","prg"],"b":["a","B","i","prg"],"s":["s","self","i","prg"]})",
     "root [7]\n  B [14]\n    A [14]\n  self [14]\n"},
    {"members that are not four texts are passed over",
     R"({"r":["0","root","i",""],"n":1,"o":{"x":["[root]","in object","i","prg"]},"three":["[root]","c","i"],)"
     R"("five":["[root]","c","i","prg","x"],"num":["[root]",1,"i","prg"],"ok":["[root]","kept","i","prg"],)"
     R"("nest":[["[root]","c","i","prg"]],"t":true,"z":null})",
     "root [7]\n  kept [14]\n"},
    {"escapes in texts",
     R"({"r":["0","say \"hi\"\\ \u00e9\/\n","i",""],"a":["[root]","tab\there","i","prg"]})",
     "say \"hi\"\\ \u00e9/\n [7]\n  tab\there [14]\n"},
    {"a warning holding the pair before the answer",
     "PHP Warning: json {\"broken in warning\n{\"r\":[\"0\",\"root\",\"i\",\"\"],\"a\":[\"[root]\",\"p\",\"i\",\"prg\"]}",
     "root [7]\n  p [14]\n"},
    {"one pair only: text before it is dropped as well",
     "notice\n{\"r\":[\"0\",\"root\",\"i\",\"\"]}\n\n  ",
     "root [7]\n"},
    {"an unterminated answer names its last character",
     R"({"r":["0","root","i",""])", "Unterminated JSON:]"},
    {"an empty answer", "   \n", "Unterminated JSON:"},
    {"no root", R"({"a":["[root]","p","i","prg"]})", "Invalid cross reference answer"},
    {"an empty object", "{}", "Invalid cross reference answer\n{}"},
    {"not JSON: the message and the first line",
     "Fatal error: no such command\n at line 3 }", "Invalid cross reference answer\nFatal error: no such command"},
    {"text after the object", R"({"r":["0","root","i",""]} x })",
     "Invalid cross reference answer\n{\"r\":[\"0\",\"root\",\"i\",\"\"]} x }"},
    {"a bad escape", R"({"r":["0","ro\qot","i",""]})", "Invalid cross reference answer\n{\"r\":[\"0\",\"ro\\qot\",\"i\",\"\"]}"},
};

TEST(CrossRefAnswer, CasesGiveTheirTrees)
{
    for (const AnswerCase &c : kCases) {
        const kv::CrossRefTree tree = kv::readCrossRefAnswer(QString::fromUtf8(c.answer));
        // No ok() check comes first: the message of a refused answer is compared the same way,
        // including the part of the answer it quotes.
        EXPECT_EQ(kv::dumpCrossRefTree(tree).toStdString(), std::string(c.dump)) << c.what;
    }
}

TEST(CrossRefAnswer, ParentLinksAndChildrenAgree)
{
    // The nested answer has parents at several depths, so the check is not met by children of the
    // root alone.
    const kv::CrossRefTree tree = kv::readCrossRefAnswer(QString::fromUtf8(kCases[1].answer));
    // Fatal, because a refused answer need not have a node 0 to look at.
    ASSERT_TRUE(tree.ok());
    EXPECT_EQ(tree.nodes.at(0).parent, -1);
    // Starts at 1 since the root's parent is -1, which is no index. Each other node must be in the
    // child list of the node it names, so a re-link that changed one side and not the other fails
    // here.
    for (int i = 1; i < tree.nodes.size(); ++i)
        EXPECT_TRUE(tree.nodes.at(tree.nodes.at(i).parent).children.contains(i));
}

// Whatever the reader takes as an object QJsonDocument takes too, with the
// what QJsonDocument refuses the reader refuses.
// (QJsonDocument is laxer than the grammar for "1." and raw control
// characters in texts; the reader keeps to the grammar.)
TEST(CrossRefAnswer, AgreesWithQJsonDocument)
{
    // The first text and the one with the key a twice are well formed. The others break the
    // grammar in one place, such as a trailing comma, a wrong closing bracket, a leading zero or a
    // short unicode escape.
    const char *texts[] = {
        R"({"a":["1","2","3","4"],"b":[1,2],"c":{"d":[true,false,null,-1.5e+3]}})",
        R"({"a":["1","2","3","4"],})",
        R"({"a":["1","2","3","4"]])",
        R"({"a":[01]})",
        R"({"a":"\u12"})",
        R"({"a" "b"})",
        R"({"a":["x","y","z","w"], "a":["p","q","r","s"]})",
        R"({"a":tru})",
    };
    for (const char *t : texts) {
        const QString text = QString::fromUtf8(t);
        QList<kv::CrossRefMember> members;
        const bool ours = kv::readCrossRefObject(text, 0, members);
        QJsonParseError err;
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
        // The two verdicts are compared with each other, not with a listed result. isObject() is
        // part of it because QJsonDocument also takes an array at the top.
        EXPECT_EQ(ours, err.error == QJsonParseError::NoError && doc.isObject()) << t;
    }
}

TEST(CrossRefAnswer, DeepNestingIsRefusedNotOverflowed)
{
    // The 100000 brackets are closed again, so the text is balanced and the refusal has to come
    // from its depth. A reader that went down one call per bracket with no limit would run out of
    // stack.
    const QString deep = QStringLiteral("{\"r\":") + QString(100000, QLatin1Char('[')) + QString(100000, QLatin1Char(']'))
                         + QLatin1Char('}');
    QList<kv::CrossRefMember> members;
    EXPECT_FALSE(kv::readCrossRefObject(deep, 0, members));
}

} // namespace
