// The one interface through which every layer asks and informs the developer.
// The main window implements it with message boxes; tests install a scripted
// prompter that records each text and gives prepared answers, so every flow
// that asks something runs headless.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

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
    // Text question (a name box) titled caption with label and the default
    // text filled in; *ok tells OK from Cancel. The default prompter
    // cancels.
    virtual QString askText(const QString &caption, const QString &label, const QString &defaultText,
                            bool *ok)
    {
        Q_UNUSED(caption); Q_UNUSED(label);
        if (ok) *ok = false;
        return defaultText;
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
    // Answers of the text questions: a null QString is Cancel; when empty
    // the question is cancelled.
    std::deque<QString> textAnswers;

    void inform(const QString &text) override { log.push_back({QStringLiteral("inform"), text}); }
    void error(const QString &text) override { log.push_back({QStringLiteral("error"), text}); }
    Answer askYesNo(const QString &text) override { return next(QStringLiteral("yesno"), text, Answer::Yes, Answer::No); }
    Answer askOkCancel(const QString &text) override { return next(QStringLiteral("okcancel"), text, Answer::Ok, Answer::Cancel); }
    Answer askYesNoCancel(const QString &text) override { return next(QStringLiteral("yesnocancel"), text, Answer::Yes, Answer::Cancel); }

    QString askText(const QString &caption, const QString &label, const QString &defaultText,
                    bool *ok) override
    {
        log.push_back({QStringLiteral("text"), caption + QLatin1Char('|') + label + QLatin1Char('|') + defaultText});
        QString a;
        if (!textAnswers.empty()) { a = textAnswers.front(); textAnswers.pop_front(); }
        if (ok) *ok = !a.isNull();
        return a.isNull() ? QString() : a;
    }

    QStringList texts() const { QStringList l; for (const auto &e : log) l << e.text; return l; }
    QString lastText() const { return log.empty() ? QString() : log.back().text; }
    void clear() { log.clear(); answers.clear(); }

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
