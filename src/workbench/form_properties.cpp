#include "workbench/form_properties.h"

#include "dataaware/field_binder.h"
#include "platform/table.h"
#include "repository/tables/dm_form.h"
#include "workbench/main_window.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace kv {

namespace {

QString S(const char *s) { return QString::fromLatin1(s); }

const std::pair<const char *, const char *> kCss[] = {
    {"Form:", "css_finestra"},          {"Active form title:", "css_title"},
    {"Inactive form title:", "css_title_no"}, {"Body:", "css_body"},
    {"Bottom border:", "css_status_bar"}, {"Document button:", "css_doc"},
    {"Minimize button:", "css_close"},   {"Unminimize button:", "css_open"},
    {"Close form button:", "css_exit"},  {"Resize corner:", "css_resize"},
    {"Bottom-left corner:", "css_corner"}};

const std::pair<const char *, const char *> kSizes[] = {
    {"Top:", "top"}, {"Left:", "left"}, {"Height:", "altezza"}, {"Width:", "larghezza"}};

} // namespace

FormProperties::FormProperties(Tf_work &work, Tdm_form &dm, Chooser &chooser, ProgramZooms::CssChoice css)
    : QObject(&work), zooms_(dm, chooser, std::move(css)), dm_(dm)
{
    QWidget *page = work.ts_form();
    g_css = new QGroupBox(S("CSS"), page);
    auto *cssForm = new QFormLayout(g_css);
    for (const auto &[caption, column] : kCss)
        cssForm->addRow(S(caption), addEdit(g_css, S(column)));

    g_size = new QGroupBox(S("Size and position"), page);
    auto *grid = new QGridLayout(g_size);
    int row = 0;
    for (const auto &[caption, column] : kSizes) {
        grid->addWidget(new QLabel(S(caption), g_size), row, 0);
        grid->addWidget(addEdit(g_size, S(column)), row, 1);
        grid->addWidget(new QLabel(S("Expr:"), g_size), row, 2);
        QLineEdit *expr = addEdit(g_size, S(column) + S("_exp"));
        // Its text becomes an expression reference: digits only.
        expr->setValidator(new QRegularExpressionValidator(QRegularExpression(S("[0-9]*")), expr));
        grid->addWidget(expr, row, 3);
        ++row;
    }
    cb_vertalign = new QComboBox(g_size);
    cb_vertalign->addItems({S("Top"), S("Middle"), S("Bottom")});
    new FieldBinder(dm.t_form, S("vertalign"), cb_vertalign);
    cb_orizzalign = new QComboBox(g_size);
    cb_orizzalign->addItems({S("Left"), S("Center"), S("Right")});
    new FieldBinder(dm.t_form, S("orizzalign"), cb_orizzalign);
    e_parentform = new QLineEdit(g_size);
    e_parentform->setObjectName(S("e_parentform"));
    new FieldBinder(dm.t_form, S("parentform"), e_parentform);
    grid->addWidget(new QLabel(S("Vertical align:"), g_size), row, 0);
    grid->addWidget(cb_vertalign, row++, 1);
    grid->addWidget(new QLabel(S("Orizzontal align:"), g_size), row, 0);
    grid->addWidget(cb_orizzalign, row++, 1);
    grid->addWidget(new QLabel(S("Child of form:"), g_size), row, 0);
    grid->addWidget(e_parentform, row, 1, 1, 3);

    // Only a typed parent writes; the drop-downs follow the text shown.
    connect(e_parentform, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (zooms_.childOfFormTyped(text)) {
            cb_vertalign->setCurrentText(S("Top"));
            cb_orizzalign->setCurrentText(S("Left"));
        }
    });
    connect(e_parentform, &QLineEdit::textChanged, this, [this](const QString &text) {
        cb_vertalign->setEnabled(ProgramZooms::alignsEnabled(text));
        cb_orizzalign->setEnabled(ProgramZooms::alignsEnabled(text));
    });
    const bool enabled = ProgramZooms::alignsEnabled(e_parentform->text());
    cb_vertalign->setEnabled(enabled);
    cb_orizzalign->setEnabled(enabled);

    auto *groups = new QHBoxLayout;
    groups->addWidget(g_css);
    groups->addWidget(g_size);
    if (auto *box = qobject_cast<QBoxLayout *>(page->layout()))
        box->addLayout(groups);
}

QLineEdit *FormProperties::addEdit(QWidget *parent, const QString &column)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(S("e_") + column);
    new FieldBinder(dm_.t_form, column, e);
    e->installEventFilter(this);
    edits_.insert(column, e);
    return e;
}

void FormProperties::zoom(QLineEdit *e)
{
    const QString column = edits_.key(e);
    if (column.startsWith(QLatin1String("css_")))
        zooms_.formCss(column);
    else if (column.endsWith(QLatin1String("_exp")))
        zooms_.formExpression(column);
}

bool FormProperties::eventFilter(QObject *watched, QEvent *event)
{
    auto *e = qobject_cast<QLineEdit *>(watched);
    if (e && edits_.key(e).size()) {
        const bool f5 = event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F5;
        const bool dbl = event->type() == QEvent::MouseButtonDblClick && edits_.key(e).endsWith(QLatin1String("_exp"));
        if (f5 || dbl) {
            zoom(e);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kv
