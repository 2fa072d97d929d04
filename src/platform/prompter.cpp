#include "platform/prompter.h"

namespace kv {
namespace {
class DefaultPrompter : public Prompter {
public:
    void inform(const QString &) override {}
    void error(const QString &) override {}
    Answer askYesNo(const QString &) override { return Answer::Yes; }
    Answer askOkCancel(const QString &) override { return Answer::Ok; }
    Answer askYesNoCancel(const QString &) override { return Answer::Yes; }
};
DefaultPrompter g_default;
Prompter *g_current = nullptr;
} // namespace

Prompter &prompter() { return g_current ? *g_current : g_default; }
void setPrompter(Prompter *p) { g_current = p; }

} // namespace kv
