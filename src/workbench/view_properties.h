// The view's own columns (t_task) on the pages "View Property" and "View
// fields", as edits bound to the current view: its name, the page rows and
// "By expression:", the automatic aggregation, the two prepared boxes
// (reported so the navigator's node shows the prepared image), the prefix
// and suffix actions and "Custom WHERE expression:", with the program's
// "Start action:" on both pages. The zooms are the program pages' (F5;
// "Start action:" and the expression edits also on a double click). The
// labels above the view's tables come from the navigator when it shows a
// view.
#pragma once

#include "workbench/program_zooms.h"

#include <QObject>
#include <QString>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace kv {

class Chooser;
class Tdm_form;
class Tf_work;

class ViewProperties : public QObject {
    Q_OBJECT
public:
    ViewProperties(Tf_work &work, Tdm_form &dm, Chooser &chooser);

    // "View Property".
    QLineEdit *e_task_nome = nullptr, *e_righevis = nullptr, *e_righevisexp = nullptr;
    QLineEdit *e_recordprefix = nullptr, *e_recordsufix = nullptr, *e_ref_taskprop = nullptr;
    QCheckBox *cb_autoaggregate = nullptr, *cb_prepared_read = nullptr, *cb_prepared_write = nullptr;
    // "View fields".
    QLabel *l_tables = nullptr, *l_prepared = nullptr;
    QLineEdit *e_customwhereexp = nullptr, *e_ref_main = nullptr;

    // A prepared box was ticked or unticked (the navigator's
    // viewPreparedChanged), with the view's two flags after the change.
    std::function<void(bool preparedRead, bool preparedWrite)> preparedChanged;
    // The view's name was changed and the change stored (the row left edit
    // with a new name): the navigator's node follows.
    std::function<void(const QString &oldName, const QString &newName)> viewRenamed;
    // The navigator shows a view: the label above its tables and the
    // prepared label ("" hides it; a doubled ampersand shows as one).
    void viewShown(const QString &tablesCaption, const QString &preparedLabel);

    ProgramZooms &zooms() { return zooms_; }

private:
    void preparedClicked();
    void rowMoved();
    void stateChanged();

    Tdm_form &dm_;
    // The current view row and the name its node carries.
    int nameRow_ = -1;
    QString name_;
    ProgramZooms zooms_;
};

} // namespace kv
