// "ScriptEditor": the PHP text of an expression (its script or its one-line
// return text) on a QScintilla control coloured as bare PHP, with line
// numbers, a completion proposal (the login's lists and the variables
// written before the caret), the bracket at the caret and its partner in
// red on silver, and F5 to insert a reference chosen in the Selector. The
// text comes back exactly as set: every code-page character and CR LF.
#pragma once

#include "tools/script_editor_rules.h"

#include <QDialog>
#include <QPair>
#include <QString>

class QAction;
class QLabel;
class QListWidget;
class QPushButton;
class QsciScintilla;
class QTimer;

namespace kv {

class Chooser;
class ProjectContext;
class PhpScriptLexer;

class Tf_editorphp : public QDialog {
    Q_OBJECT
public:
    Tf_editorphp(const ProjectContext &context, Chooser &chooser, QWidget *parent = nullptr);
    ~Tf_editorphp() override;

    // The whole text (Scintilla's byte positions are never exposed).
    void setScript(const QString &text);
    QString script() const;

    // True while a return text is edited: the length message is shown
    // after each change past the limit.
    bool single_line_mode = false;
    // The program loaded: F5 writes view references differently in
    // "_q7viewmodels".
    QString current_program;

    // aggiornavar: the proposal's lists rebuilt from the fixed entries and
    // the variables before the caret.
    void aggiornavar();
    const CompletionList &completionList() const { return list_; }

    // scelta_oggetti_q7 (F5): a reference from the Selector replaces the
    // selection or goes in at the caret.
    void scelta_oggetti_q7();

    // The caret as a character index, and moved to one.
    int caretIndex() const;
    void setCaretIndex(int index);
    // Selects characters [from, to).
    void selectRange(int from, int to);

    // The completion proposal: opened now on the token before the caret
    // (Ctrl+Space), whether it shows, its entries (plain texts), taking
    // the current entry.
    void openCompletion();
    bool completionShowing() const;
    QStringList completionShown() const;
    void takeCompletion();

    // The bracket drawn at the caret and its partner (character indexes,
    // -1 for none).
    QPair<int, int> bracketPair() const { return pair_; }

    // --- widgets ----------------------------------------------------------------
    QsciScintilla *Editor = nullptr;
    QLabel *l_line = nullptr, *l_column = nullptr;
    QPushButton *b_save = nullptr;
    QAction *Zoom1 = nullptr, *Exit1 = nullptr, *Save1 = nullptr;
    QListWidget *proposal = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void textChanged();
    void caretMoved();
    void refilter();
    void closeCompletion();
    int bytePosition(int index) const;
    int charIndex(int bytePos) const;

    const ProjectContext &context_;
    Chooser &chooser_;
    PhpScriptLexer *lexer_ = nullptr;
    QWidget *popup_ = nullptr;
    QTimer *timer_ = nullptr;
    CompletionList list_;
    QList<int> shown_;
    int token_start = 0;
    bool filling_ = false;
    QPair<int, int> pair_{-1, -1};
};

} // namespace kv
