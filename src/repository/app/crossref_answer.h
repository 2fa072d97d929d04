// The answer of the runtime's "inspect" command read into a tree: the
// interpreter's output is one JSON object whose members each hold four texts
// (parent key, caption, icon file, kind). Members are read in the order of
// the text (the first member with parent key "0" is the root), so the reader
// is our own: QJsonObject sorts its keys.
#pragma once

#include <QList>
#include <QString>

namespace kv {

// One member of the answer object whose value is an array of four texts.
struct CrossRefMember {
    QString name;
    QString parent;
    QString caption;
    QString icon;
    QString kind;
};

// Reads the JSON object that starts at `from` in text and ends at its end
// (blanks may follow). Members whose value is not an array of exactly four
// texts are passed over. False when the text there is not such an object.
bool readCrossRefObject(const QString &text, qsizetype from, QList<CrossRefMember> &members);

// The image index of a node kind; -1 for a kind without one.
int crossRefImage(const QString &kind);

inline constexpr int kCrossRefRootImage = 7;
inline constexpr int kCrossRefNothingFoundImage = 8;

struct CrossRefNode {
    QString caption;
    int image = -1;
    int parent = -1;       // index into CrossRefTree::nodes; -1 for the root
    QList<int> children;   // in display order
};

struct CrossRefTree {
    // nodes[0] is the root when the answer was read; empty otherwise.
    QList<CrossRefNode> nodes;
    // Set when the answer could not be read: the text to show the developer.
    QString message;
    bool ok() const { return !nodes.isEmpty(); }
};

inline const QString kNoMatchesFound = QStringLiteral("No matches found");
inline const QString kUnterminatedJson = QStringLiteral("Unterminated JSON:");
inline const QString kInvalidCrossRefAnswer = QStringLiteral("Invalid cross reference answer");

// The whole output of the inspect run, as one text.
CrossRefTree readCrossRefAnswer(const QString &output);

// The tree as indented lines "caption [image]", two blanks a level, or the
// message; for logs and comparisons.
QString dumpCrossRefTree(const CrossRefTree &tree);

} // namespace kv
