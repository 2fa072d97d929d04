// "Expression selection": browses and edits the expressions of the loaded
// program (t_espressioni); the current row is the choice. The return text
// and the script open in the script editor; check_exp runs php -l on the
// current expression without blocking and shows the result on "Check
// result". New, Delete, Cancel, the return text's zoom and the cross
// reference are callable without the dialog showing.
#pragma once

#include "tools/expression_check.h"

#include <QColor>
#include <QDialog>

class QAction;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace kv {

class Chooser;
class DataGrid;
class ProjectContext;
class TableModel;
class Tdm_form;
class Tf_editorphp;

class Tf_sceltaexpr : public QDialog {
    Q_OBJECT
public:
    Tf_sceltaexpr(Tdm_form &dm, const ProjectContext &context, Chooser &chooser, QWidget *parent = nullptr);
    ~Tf_sceltaexpr() override;

    // The modal run the chooser plugs in: true for "&Select" (the current
    // row is then the choice).
    bool choose();

    // --- actions --------------------------------------------------------------------
    void check_exp();
    void modifica_exp();        // "&Change script"
    void zoomReturn();          // "Zoom" (F5): the return text
    void newExpression();       // F4
    void deleteExpression();    // F3, after "Delete record?"
    void cancelExpression();    // F6
    void crossReference();      // F10

    // The check's state: still running, and the memo's colour.
    bool checkRunning() const { return check_.running(); }
    QColor memoColour() const;
    static QColor alarmColour() { return QColor(243, 75, 50); }
    OneExpressionCheck &checker() { return check_; }
    Tf_editorphp &editor() const { return *editor_; }

    void done(int result) override;

    // --- widgets --------------------------------------------------------------------
    DataGrid *dbgrid1 = nullptr;
    QPushButton *b_select = nullptr, *b_change = nullptr, *b_crossref = nullptr;
    QTabWidget *pages = nullptr;
    QPlainTextEdit *m_script = nullptr;   // "Full script": estesa
    QPlainTextEdit *Memo1 = nullptr;      // "Check result"
    QAction *a_select = nullptr, *a_zoom = nullptr, *a_esc = nullptr, *a_new = nullptr,
            *a_delete = nullptr, *a_cancel = nullptr, *a_crossref = nullptr;

    enum { ColId = 0, ColReturn = 1 };

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showFullScript();
    void postPending();
    void setMemoColour(const QColor &c);
    // Runs a change of t_espressioni; a refusal is shown once and the
    // pending change cancelled. False when refused.
    bool change(const std::function<void()> &fn);

    Tdm_form &dm_;
    const ProjectContext &context_;
    TableModel *model_ = nullptr;
    Tf_editorphp *editor_ = nullptr;
    OneExpressionCheck check_;
    bool raising_ = false;
};

} // namespace kv
