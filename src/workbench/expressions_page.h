// The program's "Expressions" page: the grid DBGrid2 over t_espressioni
// and beside it the group "Script" with the memo of the current
// expression's code. The memo's pop-up menu runs the expression dialog's
// own actions (Zoom F5, New F4, Delete F3, Cancel F6, Cross reference F10)
// without showing the dialog; Enter and Esc stay the memo's, so Enter
// breaks a line.
#pragma once

#include <QObject>

class QGroupBox;
class QPlainTextEdit;

namespace kv {

class DataGrid;
class Tdm_form;
class Tf_sceltaexpr;
class Tf_work;

class ExpressionsPage : public QObject {
    Q_OBJECT
public:
    ExpressionsPage(Tf_work &work, Tdm_form &dm, Tf_sceltaexpr &expressions);

    DataGrid *DBGrid2 = nullptr;
    QGroupBox *g_script = nullptr;
    QPlainTextEdit *m_expr = nullptr;
};

} // namespace kv
