// "Parameters": the actual parameters of a "Call program" or "Go to" next
// to the called program's declared parameters (read from its declaration
// script), each given an expression or, for "Call program", a field or
// variable. With no declaration the parameters are anonymous and rows can
// be added and deleted. The rows live in tmp_callparams.
#pragma once

#include "tools/call_print_rules.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QAction;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kv {

class Chooser;
class DataGrid;
class TableModel;
class Tdm_form;

class Tf_parametri : public QDialog {
    Q_OBJECT
public:
    Tf_parametri(Tdm_form &dm, Chooser &chooser, QWidget *parent = nullptr);

    // Inputs: folder + name of the called program without ".prg" (the name
    // may be an expression reference), the statement's call parameter lines
    // and whether it is a "Call program".
    QString called_program_path;
    // Results of OK.
    QStringList param_lines;
    int passed_count = 0;
    QString callparam;   // param_lines in the editor's stored form

    // Fills the grid (the show of the dialog); false when the declaration
    // is not available (the anonymous case).
    bool prepare(const QString &calledProgramPath, const QString &lines, bool callProgram);
    // prepare, then shown modally; true for OK.
    bool edit(const QString &calledProgramPath, const QString &lines, bool callProgram);
    bool declared() const { return declared_; }

    void accept() override;
    void done(int result) override;

    void zoomCell();
    void clearCell();
    void cellRule();
    void createRow();
    void deleteRow();
    void undoRow();

    // --- widgets --------------------------------------------------------------------
    DataGrid *ParamsGrid = nullptr;
    QGroupBox *g_return = nullptr;
    QLineEdit *e_return = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QPushButton *b_ok = nullptr, *b_cancel = nullptr;
    QAction *a_delete = nullptr, *a_create = nullptr, *a_undo = nullptr;

    enum { ColId = 0, ColName = 1, ColModel = 2, ColExpression = 3, ColField = 4 };

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void endEditing();
    std::vector<CallParamRow> rows() const;

    Tdm_form &dm_;
    Chooser &chooser_;
    TableModel *model_ = nullptr;
    bool declared_ = false;
};

} // namespace kv
