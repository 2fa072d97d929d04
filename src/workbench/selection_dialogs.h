// The small selection dialogs of the data-definition editors, each one
// long-lived instance: Select type, Db engine selection, Server selection,
// Database selection, Select model and Index Selection. The grid dialogs
// show a read-only grid over a repository table and leave their choice as
// that table's current row; the others hand it over in a field. Enter (and
// the pop-up item "Select") selects, Esc (pop-up item "Exit") cancels.
#pragma once

#include <QDialog>
#include <QString>
#include <QVector>

#include <optional>

#include "platform/table_model.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace kv {

class Chooser;
class DataGrid;
class Table;
class Tdm_form;

// A dialog around one read-only grid over table.
class GridSelectDialog : public QDialog {
    Q_OBJECT
public:
    GridSelectDialog(Table *table, const QVector<TableModel::Column> &columns, const QString &caption,
                     const QString &selectCaption, bool doubleClickSelects, QWidget *parent = nullptr);
    DataGrid *grid() const { return grid_; }
    QPushButton *selectButton() const { return select_; }

    // Enter, the select button, the pop-up item "Select" (and a double click
    // where it selects).
    virtual void selectChosen() { accept(); }

protected:
    QVBoxLayout *body() const { return body_; }

private:
    DataGrid *grid_ = nullptr;
    TableModel *model_ = nullptr;
    QPushButton *select_ = nullptr;
    QVBoxLayout *body_ = nullptr;
};

// "Server selection" over t_servers: "&Ok", a double click selects.
class Tf_sceltaserver : public GridSelectDialog {
    Q_OBJECT
public:
    explicit Tf_sceltaserver(Tdm_form &dm, QWidget *parent = nullptr);
};

// "Database selection" over t_databases: "&Select".
class Tf_sceltadb : public GridSelectDialog {
    Q_OBJECT
public:
    explicit Tf_sceltadb(Tdm_form &dm, QWidget *parent = nullptr);
};

// "Select type": the six data types; Select without an entry stays open.
class Tf_selecttype : public QDialog {
    Q_OBJECT
public:
    explicit Tf_selecttype(QWidget *parent = nullptr);
    QString selected_type;
    QListWidget *list() const { return list_; }
    void selectChosen();

private:
    QListWidget *list_ = nullptr;
};

// "Db engine selection": the gateways, the last entry empty.
class Tf_sceltadbengine : public QDialog {
    Q_OBJECT
public:
    explicit Tf_sceltadbengine(QWidget *parent = nullptr);
    QListWidget *list() const { return list_; }
    // The selected entry's text ("" with none).
    QString selectedEngine() const;

private:
    QListWidget *list_ = nullptr;
};

// "Select model" over t_modelli, the dialog behind call_scelta_modello.
class Tf_sceltamodel : public GridSelectDialog {
    Q_OBJECT
public:
    Tf_sceltamodel(Tdm_form &dm, Chooser *chooser, QWidget *parent = nullptr);
    QString model_value;          // alias or "[q7exp_N]", in and out
    bool allow_expression = false;  // cleared whenever the dialog closes
    QLineEdit *e_expr() const { return expr_; }
    void selectChosen() override;
    void done(int result) override;
    // The modal run for ChooserDialogs::model: model_value := model, the
    // expression edit hidden; true for OK.
    bool runFor(const QString &model);
    // The modal run with the expression edit shown, preset from value (a
    // model's id or "[q7exp_N]"): model_value on OK, nothing on Cancel.
    std::optional<QString> runWithExpression(const QString &value);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void chooseExpression();
    Tdm_form &dm;
    Chooser *chooser;
    QLabel *exprLabel_ = nullptr;
    QLineEdit *expr_ = nullptr;
    QToolButton *exprButton_ = nullptr;
};

// "Index Selection" over t_indicitesta_all / t_indici_all.
class Tf_sceltachiave : public QDialog {
    Q_OBJECT
public:
    Tf_sceltachiave(Tdm_form &dm, Chooser *chooser, QWidget *parent = nullptr);
    QString preset_index;       // cleared whenever the dialog closes
    QString chosen_index;       // "" after Cancel
    bool with_nonunique = false;  // cleared whenever the dialog closes
    QLineEdit *e_expr() const { return expr_; }
    DataGrid *headsGrid() const { return heads_; }
    DataGrid *segmentsGrid() const { return segments_; }
    void selectChosen();
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void zoomExpression();
    Tdm_form &dm;
    Chooser *chooser;
    DataGrid *heads_ = nullptr, *segments_ = nullptr;
    QLabel *exprLabel_ = nullptr;
    QLineEdit *expr_ = nullptr;
};

} // namespace kv
