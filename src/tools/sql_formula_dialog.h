// "SQL Concat": the editor of the formula of a view field of type "SQL",
// either a CONCAT of parts (expressions of the program and fields of the
// same view, one row each in t_formulas_sql) or the SQL code an expression
// returns. The view editors call editField on the current t_select row.
#pragma once

#include "repository/choosers/sql_formula.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QAction;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace kv {

class Chooser;
class DataGrid;
class TableModel;
class Tdm_form;
class FormulaGrid;

class Tf_formula_sql : public QDialog {
    Q_OBJECT
public:
    Tf_formula_sql(Tdm_form &dm, Chooser &chooser, QWidget *parent = nullptr);

    QString formula_mode = QStringLiteral("C");   // "C" CONCAT, "S" SQL code
    int part_count = 0;
    QStringList formula_lines;

    // Shows the formula of the current t_select row and, on OK, writes its
    // sql and init there. False when cancelled or when a stored line is
    // refused (its message is shown and the row is left as it was).
    bool editField();

    // Fills the dialog from a formula; false (message shown) for a bad line.
    bool prepare(const QString &sql, int init);
    // What OK stores: sql (the lines, CONCAT mode only) and init.
    SqlFormulaColumns result() const;
    // CodeScript's text as set (expr + CR LF + return).
    QString codeScriptText() const { return codeScript_; }

    void done(int result) override;
    void accept() override;

    // --- widgets --------------------------------------------------------------------
    QPushButton *b_concat = nullptr, *b_sqlcode = nullptr;
    QStackedWidget *pages = nullptr;
    DataGrid *ParamsGrid = nullptr;
    QGroupBox *g_return = nullptr;
    QLineEdit *e_return = nullptr;
    QLineEdit *CodeExp = nullptr;
    QPlainTextEdit *CodeScript = nullptr;
    QPushButton *b_ok = nullptr, *b_cancel = nullptr;
    QAction *a_delete = nullptr, *a_create = nullptr, *a_undo = nullptr;

    // Grid columns.
    enum { ColId = 0, ColExpression = 1, ColField = 2 };

public Q_SLOTS:
    void zoomCell();
    void clearCell();
    void cellRule();
    void createRow();
    void deleteRow();
    void undoRow();
    void zoomCode();
    void clearCode();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showPage(bool concat);
    void endEditing();
    void codeChanged(const QString &text);
    QString fieldView() const;

    Tdm_form &dm_;
    Chooser &chooser_;
    TableModel *model_ = nullptr;
    FormulaGrid *grid_ = nullptr;
    int fieldTask_ = 0;
    QString codeScript_;
};

} // namespace kv
