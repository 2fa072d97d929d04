/*
 * Runs four small modal editors, for a caption, a list of items, plain lines and a tab page, and
 * holds them together in one owner. The dialogs are built once and used again: run loads the edits
 * from its arguments, calls exec and reads the widgets back only when accepted. Text left by a
 * cancelled run therefore reaches neither the caller nor the next run. The caption and list
 * dialogs also use the current program's name, the one to find an expression's return text, the
 * other to check the list on OK. Their F5 goes to Zoom, which writes a chooser's answer into the
 * edits.
 */
#include "designer/property_dialogs.h"

#include "designer_model/property_editors.h"

#include "platform/prompter.h"
#include "platform/table.h"
#include "repository/seams/chooser.h"
#include "repository/tables/dm_form.h"

#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kv::design {

namespace {

// Reads the literal as Latin-1, so keep the arguments to plain ASCII; a UTF-8 character of several
// bytes would turn into several wrong ones.
QString S(const char *s) { return QString::fromLatin1(s); }

// The name of the program held (the current row of t_programmi).
QString programOf(const Tdm_form &dm)
{
    // A missing table and an empty one both give an empty name, so there is always a current row
    // when text() is read.
    return dm.t_programmi && dm.t_programmi->recordCount() > 0 ? dm.t_programmi->text(S("nome"))
                                                                : QString();
}

// A row of buttons at the right end of a layout.
QHBoxLayout *buttonRow(QBoxLayout *into, std::initializer_list<QPushButton *> buttons)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton *b : buttons) {
        // Push buttons in a dialog are autoDefault from the start, and Return in an edit would
        // press one. With this off, Return presses a button only where a constructor calls
        // setDefault.
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    into->addLayout(row);
    return row;
}

} // namespace

// ---------------------------------------------------------------- Define Caption

Tf_caption::Tf_caption(const Tdm_form &d, Chooser *c, QWidget *parent)
    : QDialog(parent), dm(d), chooser(c)
{
    setObjectName(S("f_caption"));
    setWindowTitle(S("Define Caption"));
    auto *l = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    captionEdit = new QLineEdit(this);
    captionEdit->setObjectName(S("Edit1"));
    // The filter puts the caret at the end on the first focus after a show.
    captionEdit->installEventFilter(this);
    expressionEdit = new QLineEdit(this);
    expressionEdit->setObjectName(S("Edit2"));
    expressionLabel = new QLabel(S("Expression"), this);
    form->addRow(S("Caption"), captionEdit);
    form->addRow(expressionLabel, expressionEdit);
    l->addLayout(form);
    ret = new QLabel(this);
    ret->setObjectName(S("return"));
    ret->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ret->setWordWrap(true);
    ret->setFrameShape(QFrame::StyledPanel);
    l->addWidget(ret);
    ok = new QPushButton(S("&Ok"), this);
    cancel = new QPushButton(S("&Cancel"), this);
    buttonRow(l, {ok, cancel});
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Fires for typing and for numbers set by run or Zoom, so the text below follows in each case.
    connect(expressionEdit, &QLineEdit::textChanged, this, [this] { showReturn(); });
    resize(420, 160);
}

void Tf_caption::showReturn()
{
    // The return text of the expression whose number the edit holds.
    const QString number = expressionEdit->text().trimmed();
    QString text;
    // This local hides the Ok button member of the same name; here it tells whether the edit holds
    // a whole number.
    bool ok = false;
    const int n = number.toInt(&ok);
    const Table *t = dm.t_espressioni;
    if (ok && t) {
        const QString program = programOf(dm);
        // A row counts only when both its number and its program match. The loop does not stop at
        // a hit, so the last matching row would win.
        for (int r : t->allRowsInOrder())
            if (t->rowValue(r, t->col(S("idexp"))).toInt() == n &&
                t->rowValue(r, t->col(S("prg"))).toString() == program)
                text = t->rowValue(r, t->col(S("return"))).toString();
    }
    ret->setText(text);
    // An empty edit hides the label; a number that matches no row shows it empty.
    ret->setVisible(withExpression && !number.isEmpty());
}

std::optional<CaptionAnswer> Tf_caption::run(const QString &caption, const QString &expression,
                                             bool allowExpression)
{
    captionEdit->setText(caption);
    // Set before the expression edit, because a changed text calls showReturn at once and that
    // reads this flag.
    withExpression = allowExpression;
    expressionEdit->setText(allowExpression ? expression : QString());
    expressionEdit->setVisible(allowExpression);
    expressionLabel->setVisible(allowExpression);
    // Armed for one focus only. It is cleared again after exec in case the edit never received the
    // focus, so it cannot act in a later run.
    caretPending = true;
    const int result = exec();
    caretPending = false;
    if (result != QDialog::Accepted)
        return std::nullopt;
    return CaptionAnswer{captionEdit->text(), allowExpression ? expressionEdit->text() : QString()};
}

void Tf_caption::Zoom()
{
    if (!chooser || !withExpression)
        return;
    // Empty or non-numeric text reads as 0 and is passed on as such. An answer of 0 leaves the
    // edit alone, while 15 writes "15" and so refreshes the return text.
    const int n = chooser->call_scelta_exp(expressionEdit->text().trimmed().toInt());
    if (n != 0)
        expressionEdit->setText(QString::number(n));
}

void Tf_caption::keyPressEvent(QKeyEvent *e)
{
    // A line edit has no use for F5 and lets it pass to the dialog, so the key works from either
    // edit.
    if (e->key() == Qt::Key_F5) {
        Zoom();
        return;
    }
    QDialog::keyPressEvent(e);
}

void Tf_caption::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Needed even though textChanged is connected: setting the same number as in the last run
    // emits no signal, yet the label's visibility or the table's rows may differ.
    showReturn();
    captionEdit->setFocus(Qt::OtherFocusReason);
    caretToEnd();
}

void Tf_caption::caretToEnd()
{
    captionEdit->deselect();
    captionEdit->setCursorPosition(int(captionEdit->text().size()));
}

bool Tf_caption::eventFilter(QObject *o, QEvent *e)
{
    // The first focus after a show may select the whole caption (a focus
    // given as by Tab): the caret goes to the end once the edit took it.
    if (o == captionEdit && e->type() == QEvent::FocusIn && caretPending) {
        caretPending = false;
        // The edit must handle the event first, as it may select its text while doing so; only
        // then can the caret be moved. The call goes through QObject, where event is public, and
        // returning true keeps the edit from getting it twice.
        static_cast<QObject *>(captionEdit)->event(e);
        caretToEnd();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

// ---------------------------------------------------------------- List of Items

Tf_listbox::Tf_listbox(const Tdm_form &d, Chooser *c, DesignerServices *s, QWidget *parent)
    : QDialog(parent), dm(d), chooser(c), services(s)
{
    setObjectName(S("f_listbox"));
    setWindowTitle(S("List of Items"));
    auto *l = new QVBoxLayout(this);

    auto *fromView = new QGroupBox(S("From View"), this);
    auto *fv = new QFormLayout(fromView);
    view = new QLineEdit(fromView);
    view->setObjectName(S("view_name"));
    key = new QLineEdit(fromView);
    key->setObjectName(S("value_field"));
    text = new QLineEdit(fromView);
    text->setObjectName(S("text_field"));
    fv->addRow(S("View name"), view);
    fv->addRow(S("Value field"), key);
    fv->addRow(S("Text field"), text);
    l->addWidget(fromView);

    auto *byExp = new QGroupBox(S("By expression"), this);
    auto *be = new QFormLayout(byExp);
    exp = new QLineEdit(byExp);
    exp->setObjectName(S("expression"));
    exp->installEventFilter(this);
    be->addRow(S("Expression"), exp);
    l->addWidget(byExp);

    auto *list = new QGroupBox(S("List"), this);
    auto *ll = new QVBoxLayout(list);
    table = new QTableWidget(0, 2, list);
    table->setObjectName(S("grid"));
    table->setHorizontalHeaderLabels({S("Value"), S("Text")});
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->setDefaultSectionSize(20);
    table->setColumnWidth(0, 120);
    table->installEventFilter(this);
    ll->addWidget(table);
    l->addWidget(list, 1);

    cancel = new QPushButton(S("&Cancel"), this);
    ok = new QPushButton(S("&Ok"), this);
    buttonRow(l, {cancel, ok});
    connect(ok, &QPushButton::clicked, this, [this] { okClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // An edit in the last row adds the next blank one, so the user can go on typing without a
    // command for a new row.
    connect(table, &QTableWidget::itemChanged, this, [this] { keepBlankRow(); });
    resize(420, 440);
}

QString Tf_listbox::program() const { return programOf(dm); }

void Tf_listbox::setRows(const std::vector<ListPair> &pairs)
{
    // Without the blocker each setItem would emit itemChanged and run keepBlankRow on a
    // half-filled table. The blank row is added once, at the end.
    const QSignalBlocker block(table);
    table->setRowCount(0);
    table->setRowCount(int(pairs.size()));
    for (int r = 0; r < int(pairs.size()); ++r) {
        table->setItem(r, 0, new QTableWidgetItem(pairs[size_t(r)].key));
        table->setItem(r, 1, new QTableWidgetItem(pairs[size_t(r)].text));
    }
    keepBlankRow();
}

void Tf_listbox::keepBlankRow()
{
    const int n = table->rowCount();
    auto filled = [this](int r) {
        for (int c = 0; c < 2; ++c)
            if (table->item(r, c) && !table->item(r, c)->text().isEmpty())
                return true;
        return false;
    };
    // Three filled rows get a fourth, and an empty table gets its first. A last row that is
    // already blank is left, so repeated calls add nothing. The blocker keeps the new cells from
    // calling this method again.
    if (n == 0 || filled(n - 1)) {
        const QSignalBlocker block(table);
        table->insertRow(n);
        table->setItem(n, 0, new QTableWidgetItem);
        table->setItem(n, 1, new QTableWidgetItem);
    }
}

ListItems Tf_listbox::items() const
{
    ListItems out;
    out.view = view->text();
    out.keyField = key->text();
    out.textField = text->text();
    out.expression = exp->text();
    // Blank rows between filled ones are kept and a cell without an item reads as empty. The rows
    // 1/One, blank, 2/Two, blank give three pairs, since only blanks at the end are dropped.
    for (int r = 0; r < table->rowCount(); ++r) {
        auto cell = [this, r](int c) { return table->item(r, c) ? table->item(r, c)->text() : QString(); };
        out.pairs.push_back({cell(0), cell(1)});
    }
    // The blank row kept at the end is no pair.
    while (!out.pairs.empty() && out.pairs.back().key.isEmpty() && out.pairs.back().text.isEmpty())
        out.pairs.pop_back();
    return out;
}

std::optional<ListItemsAnswer> Tf_listbox::run(const ListItemsRequest &r)
{
    view->setText(r.view);
    key->setText(r.keyField);
    text->setText(r.textField);
    exp->setText(r.expression);
    setRows(r.pairs);
    view->setFocus(Qt::OtherFocusReason);
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return items();
}

void Tf_listbox::okClick()
{
    // The check sees what run would return. An empty text means accepted; otherwise the message is
    // shown and the dialog stays open with its edits unchanged.
    const QString refused = checkListItems(items(), program());
    if (!refused.isEmpty()) {
        kv::prompter().error(refused);
        return;
    }
    accept();
}

void Tf_listbox::Zoom()
{
    // The focused edit decides which chooser opens. With the focus elsewhere, or without the
    // service or chooser needed, nothing happens.
    QWidget *f = focusWidget();
    if (f == view && services) {
        const ViewSelectAnswer a = services->viewSelect({view->text(), false});
        if (a.ok)
            view->setText(a.view);
    } else if ((f == key || f == text) && chooser) {
        auto *edit = static_cast<QLineEdit *>(f);
        FieldChoiceRequest req;
        // Only view fields are offered, narrowed to the view now entered; session variables,
        // parameters and program variables are switched off.
        req.value = edit->text();
        req.sessionVars = false;
        req.parameters = false;
        req.programVars = false;
        req.viewFields = true;
        req.viewFilter = view->text();
        const FieldChoice c = chooser->call_scelta_campoprg(req);
        if (c.ok && !c.value.isEmpty()) {
            // The choice sets both the field and the view edit, so a field picked from another
            // view does not stay beside the old view name.
            const Binding b = chosenBinding(c);
            edit->setText(b.field);
            view->setText(b.view);
        }
    } else if (f == exp && chooser) {
        const int n = chooser->call_scelta_exp(exp->text().trimmed().toInt());
        if (n != 0)
            exp->setText(QString::number(n));
    }
}

void Tf_listbox::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F5) {
        Zoom();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool Tf_listbox::eventFilter(QObject *o, QEvent *e)
{
    // The first press of the double click has already focused the edit, which Zoom relies on.
    // Consuming the event also stops the edit from selecting a word.
    if (o == exp && e->type() == QEvent::MouseButtonDblClick) {
        Zoom();
        return true;
    }
    if (o == table && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent *>(e)->key();
        // Taken before the dialog sees it, where Escape would reject and lose the list; the focus
        // goes to Cancel, so a second Escape closes.
        if (k == Qt::Key_Escape) {
            cancel->setFocus(Qt::OtherFocusReason);
            return true;
        }
        if (k == Qt::Key_F4) {
            const QSignalBlocker block(table);
            // The new row goes above the current one. Without a current row the index is -1 and is
            // raised to 0, the top.
            const int r = std::max(0, table->currentRow());
            table->insertRow(r);
            table->setItem(r, 0, new QTableWidgetItem);
            table->setItem(r, 1, new QTableWidgetItem);
            table->setCurrentCell(r, 0);
            return true;
        }
        if (k == Qt::Key_F3 && table->currentRow() >= 0) {
            if (kv::prompter().askYesNo(S("Delete record?")) == Answer::Yes) {
                // Removing a row emits no itemChanged, so the blank last row has to be restored by
                // hand, also when it was the one deleted.
                table->removeRow(table->currentRow());
                keepBlankRow();
            }
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// ---------------------------------------------------------------- List of values

Tf_tstrings::Tf_tstrings(QWidget *parent) : QDialog(parent)
{
    setObjectName(S("f_tstrings"));
    setWindowTitle(S("List of values"));
    auto *l = new QVBoxLayout(this);
    memo = new QPlainTextEdit(this);
    memo->setObjectName(S("Memo1"));
    l->addWidget(memo, 1);
    ok = new QPushButton(S("&Ok"), this);
    buttonRow(l, {ok});
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    resize(300, 260);
}

std::optional<QStringList> Tf_tstrings::run(const QStringList &lines, const QString &caption)
{
    setWindowTitle(caption);
    // Joined and split with the same newline, so the lines come back as given. An empty list or an
    // emptied memo comes back as one empty string, not as an empty list.
    memo->setPlainText(lines.join(QLatin1Char('\n')));
    memo->setFocus(Qt::OtherFocusReason);
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return memo->toPlainText().split(QLatin1Char('\n'));
}

// ---------------------------------------------------------------- Tabsheet selection

Tf_scelta_tabsheet::Tf_scelta_tabsheet(QWidget *parent) : QDialog(parent)
{
    setObjectName(S("f_scelta_tabsheet"));
    setWindowTitle(S("Tabsheet selection"));
    auto *l = new QVBoxLayout(this);
    pages = new QListWidget(this);
    pages->setObjectName(S("ListBox1"));
    l->addWidget(pages, 1);
    select = new QPushButton(S("&Select"), this);
    buttonRow(l, {select});
    select->setDefault(true);
    connect(select, &QPushButton::clicked, this, &QDialog::accept);
    connect(pages, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    resize(240, 260);
}

std::optional<int> Tf_scelta_tabsheet::run(const QStringList &names, int selected)
{
    pages->clear();
    pages->addItems(names);
    // An index outside the list falls back to the first page: 5 with three names selects 0.
    pages->setCurrentRow(selected >= 0 && selected < names.size() ? selected : 0);
    pages->setFocus(Qt::OtherFocusReason);
    // With no names there is no row to select, currentRow is -1, and even an accepted dialog gives
    // nothing.
    if (exec() != QDialog::Accepted || pages->currentRow() < 0)
        return std::nullopt;
    return pages->currentRow();
}

// ---------------------------------------------------------------- the four

PropertyDialogs::PropertyDialogs(const Tdm_form &dm, Chooser *chooser, DesignerServices *services,
                                 QWidget *parent)
    : f_caption(new Tf_caption(dm, chooser, parent)),
      f_listbox(new Tf_listbox(dm, chooser, services, parent)),
      f_tstrings(new Tf_tstrings(parent)),
      f_scelta_tabsheet(new Tf_scelta_tabsheet(parent))
{
}

// A dialog built without a parent has no other owner. Where the parent still lives, deleting the
// dialog here takes it out of the parent's children, so it is not destroyed twice.
PropertyDialogs::~PropertyDialogs()
{
    // Dialogs their parent has already destroyed are null here.
    delete f_caption;
    delete f_listbox;
    delete f_tstrings;
    delete f_scelta_tabsheet;
}

} // namespace kv::design
