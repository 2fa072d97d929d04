// The one interface through which every layer asks and informs the developer.
// The main window implements it with message boxes; tests install a scripted
// prompter that records each text and gives prepared answers, so every flow
// that asks something runs headless.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

namespace kv {

enum class Answer { Yes, No, Ok, Cancel };

class Prompter {
public:
    virtual ~Prompter() = default;
    // Information message with an OK button.
    virtual void inform(const QString &text) = 0;
    // Error message (the text of a failed operation).
    virtual void error(const QString &text) = 0;
    // Yes/No question; returns Yes or No.
    virtual Answer askYesNo(const QString &text) = 0;
    // OK/Cancel confirmation; returns Ok or Cancel.
    virtual Answer askOkCancel(const QString &text) = 0;
    // Yes/No/Cancel question.
    virtual Answer askYesNoCancel(const QString &text) = 0;
    // Text question with OK and Cancel: a caption, a prompt and the text the
    // edit starts with; the text on OK, nullopt on Cancel. Prompters that do
    // not ask answer Cancel.
    virtual std::optional<QString> askText(const QString &caption, const QString &prompt,
                                           const QString &preset)
    {
        (void)caption; (void)prompt; (void)preset;
        return std::nullopt;
    }
};

// The prompter in force. Defaults to a silent one that answers Yes/Ok and
// records nothing, until the application or a test installs its own.
Prompter &prompter();
void setPrompter(Prompter *p);   // nullptr restores the default

// Records every message and answers from a queue (default answer when empty).
class ScriptedPrompter : public Prompter {
public:
    struct Entry { QString kind; QString text; };
    std::vector<Entry> log;
    std::deque<Answer> answers;
    Answer defaultAnswer = Answer::Yes;
    void inform(const QString &text) override { log.push_back({QStringLiteral("inform"), text}); }
    void error(const QString &text) override { log.push_back({QStringLiteral("error"), text}); }
    Answer askYesNo(const QString &text) override { return next(QStringLiteral("yesno"), text, Answer::Yes, Answer::No); }
    Answer askOkCancel(const QString &text) override { return next(QStringLiteral("okcancel"), text, Answer::Ok, Answer::Cancel); }
    Answer askYesNoCancel(const QString &text) override { return next(QStringLiteral("yesnocancel"), text, Answer::Yes, Answer::Cancel); }
    // Text questions are logged as kind "text" with caption and prompt; each
    // takes the next of textAnswers (a null QString = Cancel; Cancel when the
    // queue is empty). The preset of the last question is kept in lastPreset.
    std::deque<QString> textAnswers;
    QString lastPreset;
    std::optional<QString> askText(const QString &caption, const QString &prompt,
                                   const QString &preset) override
    {
        log.push_back({QStringLiteral("text"), caption + QStringLiteral(": ") + prompt});
        lastPreset = preset;
        if (textAnswers.empty())
            return std::nullopt;
        const QString a = textAnswers.front();
        textAnswers.pop_front();
        if (a.isNull())
            return std::nullopt;
        return a;
    }

    QStringList texts() const { QStringList l; for (const auto &e : log) l << e.text; return l; }
    QString lastText() const { return log.empty() ? QString() : log.back().text; }
    void clear() { log.clear(); answers.clear(); textAnswers.clear(); }

private:
    Answer next(const QString &kind, const QString &text, Answer positive, Answer negative)
    {
        log.push_back({kind, text});
        Answer a = defaultAnswer;
        if (!answers.empty()) { a = answers.front(); answers.pop_front(); }
        // Map a positive/negative answer onto the kind of question asked.
        if (a == Answer::Yes || a == Answer::Ok) return positive;
        if (kind == QStringLiteral("yesnocancel") && a == Answer::No) return Answer::No;
        return negative;
    }
};

// RAII: installs a prompter for a scope (tests).
class PrompterScope {
public:
    explicit PrompterScope(Prompter &p) { setPrompter(&p); }
    ~PrompterScope() { setPrompter(nullptr); }
};

} // namespace kv
