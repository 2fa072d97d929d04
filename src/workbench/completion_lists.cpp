/*
 * Decodes two text files into lists of lines and publishes them together.
 */
#include "workbench/completion_lists.h"

#include "platform/file_util.h"
#include "platform/text.h"

namespace kv {

void CompletionLists::load(const QString &exeDir)
{
    const QStringList items =
        splitLines(decodeAnsi(readFileBytes(joinPath(exeDir, QString::fromLatin1(kCompletionItemsFile)))));
    const QStringList inserts =
        splitLines(decodeAnsi(readFileBytes(joinPath(exeDir, QString::fromLatin1(kCompletionInsertsFile)))));
    // The members change only after both reads succeed, so old and new lists never mix.
    completion_items = items;
    completion_inserts = inserts;
}

} // namespace kv
