// The "Form properties" of the form selected in the forms grid, on the
// first of the two sub-pages under it ("Form properties", "Controls
// properties"): the groups "CSS" (the eleven class edits, each zooming into
// the CSS class selection), "Miscellaneous" (the expression edits, the
// close-click and refresh actions, the check box "Menu form") and "Size and
// position" (the sizes with their "Expr:" edits, the two alignments and
// "Child of form:", which puts a child at Top/Left when a parent is typed
// and disables both alignments while it shows a parent). Every edit that
// holds an expression number takes digits only.
#pragma once

#include "workbench/program_zooms.h"

#include <QHash>
#include <QSet>
#include <QObject>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QTabWidget;
class QWidget;

namespace kv {

class Chooser;
class Tdm_form;
class Tf_work;

class FormProperties : public QObject {
    Q_OBJECT
public:
    FormProperties(Tf_work &work, Tdm_form &dm, Chooser &chooser, ProgramZooms::CssChoice css);

    // The two sub-pages under the forms grid (the first inside a scroll
    // area: tab 0 of pc_form).
    QTabWidget *pc_form = nullptr;
    QWidget *ts_form_prop = nullptr, *ts_controls = nullptr;
    QGroupBox *g_css = nullptr, *g_misc = nullptr, *g_size = nullptr;
    QComboBox *cb_vertalign = nullptr, *cb_orizzalign = nullptr;
    QLineEdit *e_parentform = nullptr;
    QCheckBox *cb_menu = nullptr;
    // The edit of a column of t_form ("css_body", "top_exp", ...).
    QLineEdit *edit(const QString &column) const { return edits_.value(column); }

    ProgramZooms &zooms() { return zooms_; }

private:
    QLineEdit *addEdit(QWidget *parent, const QString &column);
    QLineEdit *addExpressionEdit(QWidget *parent, const QString &column);
    void zoom(const QString &column);

    ProgramZooms zooms_;
    Tdm_form &dm_;
    QHash<QString, QLineEdit *> edits_;
    QSet<QString> expressions_;   // the columns holding an expression number
};

} // namespace kv
