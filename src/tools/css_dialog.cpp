/*
 * Runs a modal picker over one style sheet and leaves the outcome in selected_css. Each show
 * settles fileName_, then decodes that file into sheet_, fills Memo1 with its text and lists the
 * classes found there. Highlighting a class works from the memo's current text, so unsaved edits
 * reach the preview and the selected rule head. Saving writes the memo back and reloads, while
 * select() combines the number field with the last highlighted class and accepts.
 */
#include "tools/css_dialog.h"

#include "platform/file_util.h"
#include "platform/prompter.h"
#include "platform/table.h"
#include "repository/choosers/css_classes.h"
#include "repository/seams/chooser.h"
#include "repository/seams/project_context.h"
#include "repository/tables/dm_form.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kv {

namespace {

// Held by reload_marker while ricarica_css rebuilds the list, so that highlighted() can tell those
// selection signals from the user's.
const QString kReloading = QStringLiteral("aggiornamento");

QString defaultOpenSheet(QWidget *parent, const QString &current, const QString &folder)
{
    QFileDialog dlg(parent);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setNameFilter(QStringLiteral("*.css"));
    dlg.setDefaultSuffix(QStringLiteral("css"));
    // A file already in use decides the starting folder: /a/css/site.css opens /a/css. The folder
    // argument counts only when current is empty.
    dlg.setDirectory(current.isEmpty() ? folder : QFileInfo(current).absolutePath());
    dlg.selectFile(QStringLiteral("*.css"));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().constFirst();
}

} // namespace

Tf_scelta_css::Tf_scelta_css(Tdm_form &dm, const ProjectContext &context, Chooser &chooser, QWidget *parent)
    : QDialog(parent), dm_(dm), context_(context), chooser_(chooser)
{
    setObjectName(QStringLiteral("f_scelta_css"));
    setWindowTitle(QStringLiteral("CSS Selection"));
    resize(820, 560);
    openSheet_ = [this](const QString &current, const QString &folder) {
        return defaultOpenSheet(this, current, folder);
    };

    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setColumnCount(1);
    ListView1->setHeaderLabels({QStringLiteral("Class Name")});
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    // The preview runs no scripts and fetches nothing: the page is set as HTML.
    WebBrowser1 = new QTextBrowser(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    // A clicked link must not navigate, or it would replace the page set by highlighted().
    WebBrowser1->setOpenLinks(false);

    e_expr = new QLineEdit(this);
    e_expr->setObjectName(QStringLiteral("e_expr"));
    // The text becomes a reference "[q7exp_N]": digits only.
    e_expr->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e_expr));
    // Double clicks go to the line edit and not to the dialog, so eventFilter sees them only
    // through this filter.
    e_expr->installEventFilter(this);

    b_select = new QPushButton(QStringLiteral("&Select"), this);
    b_save = new QPushButton(QStringLiteral("&Save CSS"), this);
    b_exit = new QPushButton(QStringLiteral("Exit"), this);
    // Enter goes to Select even while Save or Exit has the focus, because without autoDefault
    // those two never take over as the default button.
    b_select->setDefault(true);
    b_save->setAutoDefault(false);
    b_exit->setAutoDefault(false);

    a_expression = new QAction(QStringLiteral("Expression"), this);
    a_expression->setShortcut(Qt::Key_F5);
    a_expression->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(a_expression);

    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Css file"), this));
    right->addWidget(Memo1, 3);
    right->addWidget(new QLabel(QStringLiteral("Preview"), this));
    right->addWidget(WebBrowser1, 2);
    auto *top = new QHBoxLayout;
    top->addWidget(ListView1, 1);
    top->addLayout(right, 2);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Expression"), this));
    bottom->addWidget(e_expr);
    bottom->addStretch(1);
    bottom->addWidget(b_save);
    bottom->addWidget(b_select);
    bottom->addWidget(b_exit);
    auto *main = new QVBoxLayout(this);
    main->addLayout(top, 1);
    main->addLayout(bottom);

    connect(ListView1, &QTreeWidget::itemSelectionChanged, this, &Tf_scelta_css::highlighted);
    // The first click of the pair has already selected the row, so current_css_class is set before
    // select() runs.
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] { select(); });
    connect(b_select, &QPushButton::clicked, this, &Tf_scelta_css::select);
    connect(b_save, &QPushButton::clicked, this, &Tf_scelta_css::saveCss);
    connect(b_exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(a_expression, &QAction::triggered, this, &Tf_scelta_css::chooseExpression);
}

// The old result is cleared before the modal run, so a cancelled dialog leaves selected_css empty.
bool Tf_scelta_css::choose(const QString &expressionNumber)
{
    e_expr->setText(expressionNumber);
    selected_css.clear();
    return exec() == QDialog::Accepted;
}

void Tf_scelta_css::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // This order is needed: ricarica_css reads the fileName_ settled here.
    definisce_filecss();
    ricarica_css();
}

// The application's css column wins when it leads to an existing sheet; otherwise the user is
// asked. A cancelled pick keeps the previous fileName_, which is empty only if no file was ever
// settled.
void Tf_scelta_css::definisce_filecss()
{
    QString css;
    if (dm_.t_applicazione && !dm_.t_applicazione->isEmpty())
        css = dm_.t_applicazione->text(QStringLiteral("css"));
    const QString path = existingCssSheet(context_.homeDir(), css);
    if (!path.isEmpty()) {
        fileName_ = path;
    } else {
        const QString picked = openSheet_(fileName_, context_.homeDir() + QStringLiteral("htdocs/css/"));
        if (!picked.isEmpty())
            fileName_ = picked;
    }
    setWindowTitle(QStringLiteral("CSS Selection from file: ") + fileName_);
}

// A read failure returns before anything is replaced, so the memo, the list and sheet_ keep their
// previous contents.
void Tf_scelta_css::ricarica_css()
{
    if (fileName_.isEmpty()) {
        ListView1->clear();
        prompter().error(QStringLiteral("No style sheet was chosen: no classes to list."));
        return;
    }
    QByteArray bytes;
    try {
        bytes = readFileBytes(fileName_);
    } catch (const FileError &e) {
        prompter().error(e.text());
        return;
    }
    // Must be set before the tree changes and cleared after the last selection call. If a row
    // became selected midway, highlighted() would empty e_expr and lose the number preset by
    // choose().
    reload_marker = kReloading;
    sheet_ = decodeCssSheet(bytes);
    Memo1->setPlainText(sheet_.text);
    ListView1->clear();
    // Classes are taken from the memo and not from sheet_.text, because highlighted() later
    // searches the memo's text, where line ends are normalised.
    for (const QString &cls : cssClassList(Memo1->toPlainText()))
        new QTreeWidgetItem(ListView1, QStringList{cls});
    // With no row selected, the first click on any class is a real selection change and fires
    // highlighted().
    ListView1->setCurrentItem(nullptr);
    ListView1->clearSelection();
    reload_marker.clear();
}

QStringList Tf_scelta_css::classList() const
{
    QStringList out;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        out << ListView1->topLevelItem(i)->text(0);
    return out;
}

void Tf_scelta_css::highlighted()
{
    if (reload_marker == kReloading)
        return;
    const QList<QTreeWidgetItem *> items = ListView1->selectedItems();
    if (items.isEmpty())
        return;
    // A class and an expression number are alternative results, so picking a class empties the
    // number.
    e_expr->clear();
    current_css_class = items.constFirst()->text(0);
    const QString text = Memo1->toPlainText();
    previewPage_ = cssPreviewHtml(text, current_css_class);
    WebBrowser1->setHtml(previewPage_);
    const TextSpan head = cssRuleHead(text, current_css_class);
    if (head.length > 0) {
        QTextCursor c = Memo1->textCursor();
        // The first call sets the anchor and the second moves only the position: start 120 and
        // length 8 select characters 120 to 127. The offsets fit because text came from this same
        // memo.
        c.setPosition(int(head.start));
        c.setPosition(int(head.start + head.length), QTextCursor::KeepAnchor);
        Memo1->setTextCursor(c);
    }
}

void Tf_scelta_css::chooseExpression()
{
    // An empty field is passed as 0, and an answer of 0 or less leaves the field unchanged.
    const int n = chooser_.call_scelta_exp(e_expr->text().toInt());
    if (n > 0)
        e_expr->setText(QString::number(n));
}

void Tf_scelta_css::saveCss()
{
    if (fileName_.isEmpty()) {
        prompter().error(QStringLiteral("No style sheet was chosen: nothing to save."));
        return;
    }
    // A sheet marked read-only stays as it is, whoever runs the program.
    const QFileInfo info(fileName_);
    // Tests the permission bits themselves: 0444 is refused, while one write bit, as in 0644, is
    // enough. A file that does not exist skips the test.
    if (info.exists()
        && !(info.permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteGroup
                                   | QFileDevice::WriteOther))) {
        prompter().error(QStringLiteral("Cannot save ") + fileName_ + QStringLiteral(": the file is read-only."));
        return;
    }
    // Starts from the loaded sheet_ so that whatever decodeCssSheet kept beside the text returns
    // to the encoder.
    CssSheetText out = sheet_;
    out.text = Memo1->toPlainText();
    try {
        writeFileAtomic(fileName_, encodeCssSheet(out));
    } catch (const FileError &e) {
        prompter().error(e.text());
        return;
    }
    // Reloading lists classes just typed into the memo. A failed save returns earlier and keeps
    // the edits on screen.
    ricarica_css();
}

void Tf_scelta_css::select()
{
    // Has to be set before accept(), which ends the exec() in choose().
    selected_css = cssSelection(e_expr->text(), current_css_class);
    accept();
}

bool Tf_scelta_css::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == e_expr && event->type() == QEvent::MouseButtonDblClick) {
        chooseExpression();
        // Consumes the event, so the line edit does not also select its text.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kv
