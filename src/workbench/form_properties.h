// The "Form properties" groups under the forms grid: "CSS" (the eleven
// class edits, each zooming into the CSS class selection) and "Size and
// position" (the sizes with their "Expr:" edits, the two alignments and
// "Child of form:", which puts a child at Top/Left when a parent is typed
// and disables both alignments while it shows a parent).
#pragma once

#include "workbench/program_zooms.h"

#include <QHash>
#include <QObject>

class QComboBox;
class QGroupBox;
class QLineEdit;

namespace kv {

class Chooser;
class Tdm_form;
class Tf_work;

class FormProperties : public QObject {
    Q_OBJECT
public:
    FormProperties(Tf_work &work, Tdm_form &dm, Chooser &chooser, ProgramZooms::CssChoice css);

    QGroupBox *g_css = nullptr, *g_size = nullptr;
    QComboBox *cb_vertalign = nullptr, *cb_orizzalign = nullptr;
    QLineEdit *e_parentform = nullptr;
    // The edit of a column of t_form ("css_body", "top_exp", ...).
    QLineEdit *edit(const QString &column) const { return edits_.value(column); }

    ProgramZooms &zooms() { return zooms_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *addEdit(QWidget *parent, const QString &column);
    void zoom(QLineEdit *e);

    ProgramZooms zooms_;
    Tdm_form &dm_;
    QHash<QString, QLineEdit *> edits_;
};

} // namespace kv
