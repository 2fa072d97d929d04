// The script editor's completion lists, read at login from the two list
// files beside the executable: one entry per line.
#pragma once

#include <QString>
#include <QStringList>

namespace kv {

inline const char *const kCompletionItemsFile = "itemlist_php.txt";
inline const char *const kCompletionInsertsFile = "insertlist_php.txt";

struct CompletionLists {
    QStringList completion_items;     // what the proposal shows
    QStringList completion_inserts;   // what it inserts, line by line alike
    // Reads both files from exeDir; throws FileError naming a missing or
    // unreadable file (the lists are then left as they were).
    void load(const QString &exeDir);
};

} // namespace kv
