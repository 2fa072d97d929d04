// The runtime's function documentation: one HTML page per function in the
// folder "htdocs/doc" beside the runtime script. Each page names its group
// and its function once, as "<p>(group)</p><h3>name</h3>". The index is read
// once; the page shown is rewritten to use the folder's style sheet and to
// lose its navigation part between "<center>" and "</center>".
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

namespace kv {

struct DocEntry {
    bool found = false;
    QString group;
    QString name;
};

// The first "<p>(group)</p><h3>name</h3>" of a page, group and name made of
// letters, digits and "_" (each may be empty); tags compared ignoring case.
// Linear in the text.
DocEntry parseDocEntry(QStringView page);

// The text without the part from the first "<center>" to the last
// "</center>" (both ignoring case); unchanged when either is missing.
QString withoutCenter(const QString &html);

// The page as shown: "<html><head>", a base element for baseHref, the link to
// "kvdoc.css", "</head>", the page's body element (the whole text when it
// has none) without its centre part, "</html>".
QString documentationPage(const QString &html, const QString &baseHref);

// The documentation folder ("/" at the end) of a runtime script: its folder
// + "htdocs/doc/", each part by its exact name or its one case-insensitive
// match. Empty without a runtime script, so no folder at the root is read.
QString documentationFolder(const QString &runtimeScript);

struct DocIndex {
    QString folder;
    QStringList groups;                  // first the empty entry
    QStringList names;                   // every function found, in file order
    QVector<QPair<QString, QString>> recorded;   // (name, group) with a group
    QHash<QString, QString> groupOf;     // name -> group (the last page wins)
    // The functions recorded for a group, in recording order.
    QStringList functionsOf(const QString &group) const;
    // The page file of a function (exact name, else its one
    // case-insensitive match); empty when there is none.
    QString pageFile(const QString &name) const;
};

// Reads every "q7*.html" of folder (not its sub-folders), in name order.
// An empty or missing folder gives the index with only the empty group.
DocIndex buildDocIndex(const QString &folder);

// "Find text": the functions whose name contains text or whose page file
// does (case-sensitive), in the order of names.
QStringList findDocFunctions(const DocIndex &index, const QString &text);

} // namespace kv
