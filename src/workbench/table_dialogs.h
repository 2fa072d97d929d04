// Operation dialogs over the program's tables: "Input Parameter" (a row of
// t_parametri), "Output I/O" (a protocol and an I/O file), "Recordset
// options" (a view and a recordset command) and "Locate record" (the key
// values of a Locate).
#pragma once

#include "workbench/operation_dialog_base.h"

#include <QString>

#include <optional>

class QListWidget;
class QPushButton;
class QRadioButton;

namespace kv {

class Chooser;
class DataGrid;
class GridModel;
class TableModel;
class Tdm_form;

class Tf_parametri_in : public OperationDialog {
    Q_OBJECT
public:
    Tf_parametri_in(Tdm_form &dm, QWidget *parent = nullptr);
    // True on OK: t_parametri's current row is the choice.
    bool run();
    void select() override { accept(); }
    DataGrid *grid = nullptr;
    QPushButton *b_select = nullptr;

private:
    TableModel *model = nullptr;
};

class Tf_scelta_output : public OperationDialog {
    Q_OBJECT
public:
    struct Input { int ioKind = 0; };
    struct Result { QString ioRef; int ioKind = 0; };
    Tf_scelta_output(Tdm_form &dm, QWidget *parent = nullptr);
    std::optional<Result> run(const Input &in);
    void select() override;
    DataGrid *reports = nullptr, *files = nullptr;
    QRadioButton *r_definition = nullptr, *r_line = nullptr;
    QPushButton *b_ok = nullptr;
    QString io_ref;
    int io_kind = 0;

private:
    Tdm_form &dm;
};

class Tf_sceltarecordset : public OperationDialog {
    Q_OBJECT
public:
    struct Input { QString recordsetRef; };
    struct Result { QString recordsetRef; };
    Tf_sceltarecordset(Tdm_form &dm, QWidget *parent = nullptr);
    std::optional<Result> run(const Input &in);
    void select() override;
    // "Change list" (Ctrl+Tab) and Tab: the focus between grid and list.
    void changeList();
    // The 23 items of "Action on recordset", two of them empty.
    static const QStringList &items();

    DataGrid *views = nullptr;
    QListWidget *actions = nullptr;
    QString recordset_ref;

protected:
    void showEvent(QShowEvent *e) override;
    bool focusNextPrevChild(bool next) override;

private:
    Tdm_form &dm;
    GridModel *model = nullptr;
};

class Tf_locate : public OperationDialog {
    Q_OBJECT
public:
    struct Input { QString locateKeys; };
    struct Result { QString locateKeys; };
    Tf_locate(Tdm_form &dm, QWidget *parent = nullptr);
    void setChooser(Chooser *c) { chooser = c; }
    std::optional<Result> run(const Input &in);
    void select() override;
    // F5: the expression dialog for the current row's value.
    void zoom();
    // Fills t_value_list from the current view and the key list.
    void fill(const QString &keys);

    DataGrid *grid = nullptr;
    QPushButton *b_select = nullptr;
    QString locate_keys;

private:
    Tdm_form &dm;
    Chooser *chooser = nullptr;
    TableModel *model = nullptr;
};

} // namespace kv
