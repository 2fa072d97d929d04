/*
 * Runs a PHP editor dialog around a Scintilla control. Keys reach eventFilter() before the control
 * and may steer the completion list, open the Selector or close the dialog; the text changes that
 * follow come back through textChanged(), and caret moves through caretMoved(). Completion works
 * on shared state: list_ holds the entries, shown_ the positions in list_ now offered, and
 * token_start the place where the typed word begins. The control counts in UTF-8 bytes while the
 * rest of the class counts in characters, so positions are converted at each crossing.
 */
#include "tools/script_editor.h"

#include "platform/prompter.h"
#include "repository/seams/chooser.h"
#include "repository/seams/project_context.h"

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kv {

namespace {
QString S(const char *s) { return QString::fromLatin1(s); }

// Colour values given in the blue-green-red order of the system.
QColor bgr(unsigned v) { return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)); }
} // namespace

// The hypertext lexer in its PHP-script mode: the whole text is PHP, no
// "<?php" needed.
class PhpScriptLexer : public QsciLexerHTML {
public:
    using QsciLexerHTML::QsciLexerHTML;
    // The style numbers remain those of QsciLexerHTML, so the PHP constants used for the colours
    // and for the bracket test in caretMoved() still apply.
    const char *lexer() const override { return "phpscript"; }
};

Tf_editorphp::Tf_editorphp(const ProjectContext &context, Chooser &chooser, QWidget *parent)
    : QDialog(parent), context_(context), chooser_(chooser)
{
    setObjectName(S("f_editorphp"));
    setWindowTitle(S("ScriptEditor"));
    resize(640, 420);
    auto *v = new QVBoxLayout(this);
    Editor = new QsciScintilla(this);
    Editor->setObjectName(S("Editor"));
    // In UTF-8 mode a character may take several bytes, which is why bytePosition() and
    // charIndex() exist.
    Editor->setUtf8(true);
    // This sets the line end for newly typed lines; line ends already in a text given to
    // setScript() are not converted.
    Editor->setEolMode(QsciScintilla::EolWindows);
    Editor->setTabWidth(4);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    lexer_ = new PhpScriptLexer(Editor);
    lexer_->setDefaultFont(fixed);
    lexer_->setFont(fixed);
    lexer_->setDefaultPaper(Qt::white);
    lexer_->setPaper(Qt::white);
    lexer_->setDefaultColor(Qt::black);
    lexer_->setColor(Qt::black, QsciLexerHTML::PHPDefault);
    lexer_->setColor(bgr(0xB4B4B4), QsciLexerHTML::PHPComment);
    lexer_->setColor(bgr(0xB4B4B4), QsciLexerHTML::PHPCommentLine);
    lexer_->setColor(Qt::blue, QsciLexerHTML::PHPKeyword);
    lexer_->setColor(Qt::red, QsciLexerHTML::PHPNumber);
    lexer_->setColor(bgr(0x00BF00), QsciLexerHTML::PHPDoubleQuotedString);
    lexer_->setColor(bgr(0x00BF00), QsciLexerHTML::PHPSingleQuotedString);
    lexer_->setColor(Qt::gray, QsciLexerHTML::PHPOperator);
    // The low byte is red in this order: 0x0000D5 gives red 213, green 0 and blue 0, a dark red
    // and not a blue.
    lexer_->setColor(bgr(0x0000D5), QsciLexerHTML::PHPVariable);
    lexer_->setColor(bgr(0x0000D5), QsciLexerHTML::PHPDoubleQuotedVariable);
    Editor->setLexer(lexer_);
    Editor->setMarginType(0, QsciScintilla::NumberMargin);
    Editor->setMarginsFont(fixed);
    // The margin is made as wide as the sample text, which leaves room for about four digits.
    Editor->setMarginWidth(0, S("0000"));
    Editor->setMarginLineNumbers(0, true);
    // The pair is found here (after the caret first, code only); Scintilla
    // only draws it.
    Editor->setBraceMatching(QsciScintilla::NoBraceMatch);
    Editor->setMatchedBraceForegroundColor(Qt::red);
    Editor->setMatchedBraceBackgroundColor(QColor(192, 192, 192));
    Editor->setUnmatchedBraceForegroundColor(Qt::red);
    Editor->setUnmatchedBraceBackgroundColor(QColor(192, 192, 192));
    // The filter sees keys before Scintilla does, so the completion list can take the arrows, Tab
    // and Enter away from the text.
    Editor->installEventFilter(this);
    v->addWidget(Editor, 1);

    auto *bottom = new QHBoxLayout;
    l_line = new QLabel(S("Line: 1"), this);
    l_column = new QLabel(S("Column: 1"), this);
    bottom->addWidget(l_line);
    bottom->addSpacing(20);
    bottom->addWidget(l_column);
    bottom->addStretch(1);
    b_save = new QPushButton(S("&Save"), this);
    b_save->setAutoDefault(false);
    bottom->addWidget(b_save);
    v->addLayout(bottom);
    connect(b_save, &QPushButton::clicked, this, &QDialog::accept);

    Zoom1 = new QAction(S("Zoom"), this);
    Zoom1->setShortcut(QKeySequence(Qt::Key_F5));
    Exit1 = new QAction(S("Exit"), this);
    Exit1->setShortcut(QKeySequence(Qt::Key_Escape));
    // Save1 starts without a shortcut. If Return is set on this public action, eventFilter() makes
    // Enter accept the dialog instead of starting a new line.
    Save1 = new QAction(S("Save"), this);
    for (QAction *a : {Zoom1, Exit1, Save1}) {
        // The actions belong to the editor and fire while it has the focus, not while the focus is
        // on the Save button.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        Editor->addAction(a);
    }
    Editor->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(Zoom1, &QAction::triggered, this, &Tf_editorphp::scelta_oggetti_q7);
    connect(Exit1, &QAction::triggered, this, &QDialog::reject);
    connect(Save1, &QAction::triggered, this, &QDialog::accept);

    // The proposal: a title and the matching entries, under the caret.
    popup_ = new QWidget(this);
    popup_->setObjectName(S("SynCompletionProposal1"));
    popup_->setAutoFillBackground(true);
    auto *pv = new QVBoxLayout(popup_);
    pv->setContentsMargins(1, 1, 1, 1);
    pv->setSpacing(0);
    auto *title = new QLabel(S("Select..."), popup_);
    title->setStyleSheet(S("background: #d8d8d8; padding: 2px;"));
    pv->addWidget(title);
    proposal = new QListWidget(popup_);
    proposal->setFocusPolicy(Qt::NoFocus);
    proposal->setUniformItemSizes(true);
    pv->addWidget(proposal);
    // The height comes to 312 pixels. The factor 16 is also the number of rows that Page Up and
    // Page Down move in eventFilter().
    popup_->setFixedSize(320, 18 * 16 + 24);
    popup_->hide();
    connect(proposal, &QListWidget::itemDoubleClicked, this, [this] { takeCompletion(); });
    timer_ = new QTimer(this);
    // Each trigger character restarts the timer, so the proposal opens 200 ms after the last one
    // and not during fast typing.
    timer_->setSingleShot(true);
    timer_->setInterval(200);
    connect(timer_, &QTimer::timeout, this, [this] {
        // An open proposal is already kept up to date by textChanged(); opening it again would
        // move token_start.
        if (!completionShowing())
            openCompletion();
    });

    connect(Editor, &QsciScintilla::textChanged, this, &Tf_editorphp::textChanged);
    connect(Editor, &QsciScintilla::cursorPositionChanged, this, [this] { caretMoved(); });
}

Tf_editorphp::~Tf_editorphp() = default;

// Closes the proposal first, because token_start refers to the old text. Read-only is lifted for
// the moment, since Scintilla ignores changes to a read-only document, and then put back. While
// filling_ is set, textChanged() does nothing, so loading a long text shows no length message; the
// list and the caret display are refreshed by hand afterwards.
void Tf_editorphp::setScript(const QString &text)
{
    closeCompletion();
    const bool ro = Editor->isReadOnly();
    Editor->setReadOnly(false);
    filling_ = true;
    Editor->setText(text);
    filling_ = false;
    Editor->setReadOnly(ro);
    aggiornavar();
    caretMoved();
}

QString Tf_editorphp::script() const { return Editor->text(); }

// Counts characters from the start of the document: in "è(" the bracket has index 1 but byte
// position 2, because "è" takes two bytes.
int Tf_editorphp::bytePosition(int index) const
{
    return int(Editor->SendScintilla(QsciScintillaBase::SCI_POSITIONRELATIVE, 0UL, long(index)));
}

// The inverse of bytePosition(): byte position 2 in "è(" gives index 1.
int Tf_editorphp::charIndex(int bytePos) const
{
    return int(Editor->SendScintilla(QsciScintillaBase::SCI_COUNTCHARACTERS, 0UL, long(bytePos)));
}

int Tf_editorphp::caretIndex() const
{
    return charIndex(int(Editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS)));
}

// Calls caretMoved() itself, so the labels and pair_ are right on return and do not wait for the
// editor's own signal.
void Tf_editorphp::setCaretIndex(int index)
{
    Editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, bytePosition(index));
    caretMoved();
}

// The caret ends at "to", which takeCompletion() and other callers may rely on after the call.
void Tf_editorphp::selectRange(int from, int to)
{
    Editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, bytePosition(from), long(bytePosition(to)));
    caretMoved();
}

// Rebuilding changes what the positions in shown_ refer to, so while the proposal is open
// refilter() has to follow, as it does in textChanged().
void Tf_editorphp::aggiornavar()
{
    list_ = buildCompletionList(context_.completionItems(), context_.completionInserts(),
                                context_.editorBrackets(), variablesBeforeCaret(script(), caretIndex()));
}

void Tf_editorphp::textChanged()
{
    if (filling_)
        return;
    // A text of exactly kSingleLineLimit characters passes without a message. The message only
    // informs; nothing is cut.
    if (single_line_mode && script().size() > kSingleLineLimit)
        prompter().inform(expressionTooLongMessage());
    aggiornavar();
    if (completionShowing())
        refilter();
}

void Tf_editorphp::caretMoved()
{
    int line = 0, col = 0;
    Editor->getCursorPosition(&line, &col);
    // The editor counts lines and columns from 0, the labels from 1.
    l_line->setText(S("Line: %1").arg(line + 1));
    l_column->setText(S("Column: %1").arg(col + 1));
    const QString text = script();
    const int caret = caretIndex();
    // Scintilla styles text lazily, and the bracket test below reads styles, so the whole document
    // is styled first; -1 means up to its end.
    Editor->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, long(-1));
    // A bracket counts as code when it has the operator style, so one inside a string or a comment
    // is passed over.
    const int at = bracketAtCaret(text, caret, [this](int i) {
        return int(Editor->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, bytePosition(i)))
            == QsciLexerHTML::PHPOperator;
    });
    pair_ = {-1, -1};
    if (at < 0) {
        Editor->SendScintilla(QsciScintillaBase::SCI_BRACEHIGHLIGHT, long(-1), long(-1));
        return;
    }
    const long bytes = bytePosition(at);
    const long match = long(Editor->SendScintilla(QsciScintillaBase::SCI_BRACEMATCH, bytes, 0L));
    // In "f(a)" with the caret before "(", at is 1 and the partner 3, so pair_ becomes {1, 3}.
    // Without a partner Scintilla returns -1; pair_ keeps -1 as its second value and the bracket
    // is drawn alone.
    pair_ = {at, match < 0 ? -1 : charIndex(int(match))};
    Editor->SendScintilla(QsciScintillaBase::SCI_BRACEHIGHLIGHT, bytes, match);
}

void Tf_editorphp::scelta_oggetti_q7()
{
    // Tested before the Selector opens, so the user is not asked for a choice that could not be
    // inserted.
    if (Editor->isReadOnly())
        return;
    FieldChoiceRequest all;
    const QString text = selectorInsertText(chooser_.call_scelta_campoprg(all), current_program);
    if (text.isEmpty())
        return;
    Editor->replaceSelectedText(text);
}

// --- completion --------------------------------------------------------------------

void Tf_editorphp::openCompletion()
{
    if (Editor->isReadOnly())
        return;
    aggiornavar();
    // The start is fixed once per opening; refilter() takes the text from here to the caret as the
    // typed part, so it needs token_start and the fresh list beforehand.
    token_start = tokenStart(script(), caretIndex());
    refilter();
}

bool Tf_editorphp::completionShowing() const { return popup_->isVisible(); }

QStringList Tf_editorphp::completionShown() const
{
    QStringList out;
    for (int i = 0; i < proposal->count(); ++i)
        out << proposal->item(i)->text();
    return out;
}

void Tf_editorphp::refilter()
{
    const int caret = caretIndex();
    // The caret now stands before the word the proposal was opened for, for instance after
    // deleting past its start, so there is nothing left to complete.
    if (caret < token_start) {
        closeCompletion();
        return;
    }
    const QString typed = script().mid(token_start, caret - token_start);
    shown_ = matchingEntries(list_, typed);
    if (shown_.isEmpty()) {
        closeCompletion();
        return;
    }
    // Rows are added in the order of shown_, so row r of the widget stands for list_ entry
    // shown_[r]; takeCompletion() relies on that.
    proposal->clear();
    for (int i : shown_)
        proposal->addItem(plainCompletionText(list_.items.at(i)));
    proposal->setCurrentRow(0);
    const long pos = long(Editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    const int x = int(Editor->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, pos));
    const int y = int(Editor->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, pos))
        + int(Editor->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL));
    // Scintilla gives the point relative to its viewport, while the popup is placed in the
    // dialog's coordinates.
    QPoint at = Editor->viewport()->mapTo(this, QPoint(x, y));
    // Keeps the popup inside the right edge: in a dialog 640 wide, the 320 wide popup starts at
    // 320 at most. In a dialog narrower than the popup the limit is 0.
    at.setX(qMin(at.x(), qMax(0, width() - popup_->width())));
    popup_->move(at);
    popup_->show();
    popup_->raise();
}

void Tf_editorphp::closeCompletion()
{
    popup_->hide();
    shown_.clear();
}

void Tf_editorphp::takeCompletion()
{
    const int row = proposal->currentRow();
    // A double click or a key may arrive when no valid row is current; the proposal is then closed
    // and the text left alone.
    if (!completionShowing() || row < 0 || row >= shown_.size() || Editor->isReadOnly()) {
        closeCompletion();
        return;
    }
    const int entry = shown_.at(row);
    // The text is copied before the edit below, because that edit runs textChanged(), which
    // rebuilds list_. An entry without an insert text inserts its item text.
    const QString insert = entry < list_.inserts.size() ? list_.inserts.at(entry) : list_.items.at(entry);
    // Closing before the replacement keeps textChanged() from filtering and showing the list
    // again.
    closeCompletion();
    selectRange(token_start, caretIndex());
    Editor->replaceSelectedText(insert);
    // After "strlen()" the caret steps back one character, between the brackets, ready for the
    // arguments.
    if (insert.endsWith(QLatin1String("()")))
        setCaretIndex(caretIndex() - 1);
}

void Tf_editorphp::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The read-only state is taken from the project again at each showing.
    Editor->setReadOnly(!context_.editable());
    aggiornavar();
    Editor->setFocus();
}

// Returning true swallows the key; passing it on lets Scintilla type it. Keys for an open proposal
// are handled first, so Enter takes an entry before it can save the dialog.
bool Tf_editorphp::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != Editor || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *k = static_cast<QKeyEvent *>(event);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (completionShowing()) {
        const int row = proposal->currentRow();
        switch (k->key()) {
        case Qt::Key_Up:
            if (row > 0)
                proposal->setCurrentRow(row - 1);
            // The list closes when its first entry becomes current.
            if (proposal->currentRow() == 0)
                closeCompletion();
            return true;
        case Qt::Key_Down:
            if (row + 1 < proposal->count())
                proposal->setCurrentRow(row + 1);
            return true;
        case Qt::Key_PageDown:
            // The target is held to the last row: with 40 entries, Page Down from row 30 goes to
            // row 39.
            proposal->setCurrentRow(qMin(proposal->count() - 1, row + 16));
            return true;
        case Qt::Key_PageUp:
            proposal->setCurrentRow(qMax(0, row - 16));
            return true;
        case Qt::Key_Escape:
            closeCompletion();
            return true;
        case Qt::Key_Tab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            takeCompletion();
            return true;
        default:
            break;
        }
        const QString typed = k->text();
        if (typed.size() == 1 && isCompletionEndChar(typed.at(0))) {
            takeCompletion();
            // The bracket a taken "name(" already holds is not typed twice.
            const QString before = script().mid(qMax(0, caretIndex() - 1), 1);
            const bool pairDone = script().mid(caretIndex(), 1) == QLatin1String(")");
            // After a taken "strlen()" or "strlen(" the character before the caret is "(", so the
            // key is swallowed. After a plain "strlen" it is "n", and unless a ")" follows the
            // caret, the bracket is typed normally.
            if (typed == QLatin1String("(") && (before == typed || pairDone))
                return true;
            return false;
        }
    }
    if (k->key() == Qt::Key_Space && (k->modifiers() & Qt::ControlModifier)) {
        openCompletion();
        return true;
    }
    if (k->key() == Qt::Key_F5) {
        scelta_oggetti_q7();
        return true;
    }
    if (enter && Save1->isEnabled() && Save1->shortcut().matches(QKeySequence(Qt::Key_Return)) == QKeySequence::ExactMatch) {
        accept();
        return true;
    }
    const QString typed = k->text();
    // The filter runs before the character is in the text, so the proposal cannot be opened here;
    // the timer fires after the editor has inserted it.
    if (typed.size() == 1 && isCompletionTrigger(typed.at(0)) && !Editor->isReadOnly())
        timer_->start();
    return QDialog::eventFilter(watched, event);
}

} // namespace kv
