// Fuzzes the reader of the inspect answer: any text gives either a message
// or a tree whose root is node 0, whose parent links and child lists agree,
// and in which every node is reached from the root exactly once.
#include "fuzz_check.h"
#include "repository/app/crossref_answer.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
    const kv::CrossRefTree tree = kv::readCrossRefAnswer(text);
    kvfuzz::require(tree.ok() == tree.message.isEmpty(), "a tree or a message");
    if (!tree.ok())
        return 0;
    kvfuzz::require(tree.nodes.at(0).parent == -1, "the root has no parent");
    kvfuzz::require(tree.nodes.at(0).image == kv::kCrossRefRootImage
                        || tree.nodes.at(0).image == kv::kCrossRefNothingFoundImage,
                    "root image 7 or 8");
    std::vector<int> seen(size_t(tree.nodes.size()), 0);
    std::vector<int> todo{0};
    while (!todo.empty()) {
        const int n = todo.back();
        todo.pop_back();
        kvfuzz::require(n >= 0 && n < tree.nodes.size(), "a node index in range");
        kvfuzz::require(++seen[size_t(n)] == 1, "each node reached once");
        for (int c : tree.nodes.at(n).children) {
            kvfuzz::require(c > 0 && c < tree.nodes.size() && tree.nodes.at(c).parent == n,
                            "child and parent agree");
            todo.push_back(c);
        }
    }
    for (int s : seen)
        kvfuzz::require(s == 1, "no node detached");
    kv::dumpCrossRefTree(tree);
    return 0;
}
