// The forms grid and the "&Design" button of the program's "Forms" page.
// The grid shows "Order", "Title", "Title expr", "Name" and the check-mark
// column "Design" over t_form. Entering the grid makes t_form writable; the
// first four columns take typing only while the developer holds the
// program (t_task writable), so a program not held changes only its Design
// marks. A click in "Design" toggles the mark and moves to the first
// column. The button opens the form designer.
#pragma once

#include <QObject>

class QPushButton;

namespace kv {

class DataGrid;
class TableModel;
class Tdm_form;
class Tf_work;

namespace design {
class FormDesigner;
}

class FormsPage : public QObject {
    Q_OBJECT
public:
    FormsPage(Tf_work &work, Tdm_form &dm, design::FormDesigner &designer);

    DataGrid *grid() const { return dbgrid_form; }
    QPushButton *designButton() const { return btn_design_form; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Tf_work &w;
    Tdm_form &dm;
    design::FormDesigner &designer;
    DataGrid *dbgrid_form = nullptr;
    TableModel *model = nullptr;
    QPushButton *btn_design_form = nullptr;
    // The columns the developer may type into follow the check-out state.
    void applyColumnRules();
};

} // namespace kv
