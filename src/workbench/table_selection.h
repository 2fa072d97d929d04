// The table and field selections of the editors, each one long-lived
// instance: "Table selection" over the application's tables
// (Tf_sceltatabella), "Table selection" over the tables of the current view
// (Tf_sceltafiletask) and "Field selection" over the fields of the current
// table (Tf_sceltacampotab). Their grids are read-only; Enter and the select
// button close with OK, Esc with Cancel. The choice is the table's current
// row, and for the two that allow several rows the rows selected, in the
// order the developer picked them.
//
// TableSelections holds the instances (and an Index Selection) and gives
// the view editors' dialog slots their modal runs.
#pragma once

#include "workbench/selection_dialogs.h"
#include "workbench/view_zooms.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kv {

class Chooser;
class Tdm_form;

// A grid dialog where several rows can be selected and typing searches the
// rows incrementally in one column.
class MultiSelectDialog : public GridSelectDialog {
    Q_OBJECT
public:
    MultiSelectDialog(Table *table, const QVector<TableModel::Column> &columns, const QString &caption,
                      int searchColumn, QWidget *parent = nullptr);
    // The physical rows selected, in the order they were picked.
    QList<int> pickedRows() const;
    // The text typed so far for the incremental search.
    QString searchText() const;

protected:
    void showEvent(QShowEvent *event) override;
};

// "Table selection" over t_tabelle: "&Select"; several rows; typing searches
// in "Name".
class Tf_sceltatabella : public MultiSelectDialog {
    Q_OBJECT
public:
    explicit Tf_sceltatabella(Tdm_form &dm, QWidget *parent = nullptr);
    // Nome of the picked tables; with fewer than two picked, of the current one.
    QStringList chosenTables() const;

private:
    Tdm_form &dm;
};

// "Table selection" over the current view's t_usa_file rows: "&Ok", a double
// click selects.
class Tf_sceltafiletask : public GridSelectDialog {
    Q_OBJECT
public:
    explicit Tf_sceltafiletask(Tdm_form &dm, QWidget *parent = nullptr);
};

// "Field selection" over the current table's t_campi rows: "&Select";
// several rows; typing searches in "Field alias", which has the focus on
// show; F5 on "Datatype" tells the data type of the field's model.
class Tf_sceltacampotab : public MultiSelectDialog {
    Q_OBJECT
public:
    Tf_sceltacampotab(Tdm_form &dm, Chooser *chooser, QWidget *parent = nullptr);
    // nomecampo of the picked fields; with fewer than two picked, of the
    // current one.
    QStringList chosenFields() const;
    // F5: on "Datatype" a message with decodifica_datatype of the field's
    // picture; elsewhere nothing.
    void zoom();

protected:
    void showEvent(QShowEvent *event) override;

private:
    Tdm_form &dm;
    Chooser *chooser;
};

// The one instance of each, parented to the main window.
class TableSelections {
public:
    TableSelections(Tdm_form &dm, Chooser *chooser, QWidget *parent);

    Tf_sceltatabella *f_sceltatabella = nullptr;
    Tf_sceltafiletask *f_sceltafiletask = nullptr;
    Tf_sceltacampotab *f_sceltacampotab = nullptr;
    Tf_sceltachiave *f_sceltachiave = nullptr;

    // Modal runs: the table located on current first; its Nome, "" on Cancel.
    QString chooseTable(const QString &current);
    // The fields chosen in the order picked; empty on Cancel.
    QStringList chooseFields();
    // The alias (con_nome) of the view table chosen; "" on Cancel.
    QString chooseViewTable();
    ViewZoomDialogs::IndexChoice chooseIndex(const ViewZoomDialogs::IndexRequest &request);

    // Fills the table, field, view-table and index slots (only those empty).
    void plugInto(ViewZoomDialogs &dialogs);

private:
    Tdm_form &dm;
};

} // namespace kv
