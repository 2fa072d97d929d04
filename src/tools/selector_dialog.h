// The "Selector": the chooser of the fields, variables and parameters of the
// loaded program and, in its full form, of the runtime's documented
// functions, the view and application information functions and the
// program's expressions. One instance per main window; the chooser sets its
// inputs before every show (choose) and reads its results after the close.
#pragma once

#include "repository/choosers/doc_index.h"
#include "repository/choosers/selector_items.h"
#include "repository/seams/chooser.h"

#include <QDialog>
#include <QString>

#include <vector>

class QAction;
class QButtonGroup;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;

namespace kv {

class DataGrid;
class TableModel;
class Tdm_form;

class Tf_sceltacampiprg : public QDialog {
    Q_OBJECT
public:
    explicit Tf_sceltacampiprg(Tdm_form &dm, QWidget *parent = nullptr);
    ~Tf_sceltacampiprg() override;

    // --- inputs --------------------------------------------------------------
    QString selected_value;          // preselects its item; the result after OK
    bool show_session_vars = true;
    bool show_parameters = true;
    bool show_program_vars = true;
    bool show_view_fields = true;
    QString view_filter;             // for one show only

    // --- results and what is kept between shows ------------------------------
    bool previous_value_chosen = false;
    bool zero_value_chosen = false;
    QString last_view, last_field;   // the last field chosen on "Fields"
    bool full_selector = false;

    // Sets the inputs in their order, shows the dialog modally and gives its
    // result (the value only after OK).
    FieldChoice choose(const FieldChoiceRequest &request);

    // Reads the function documentation beside the runtime script, once (the
    // workbench calls it after the login); an empty script reads nothing.
    void buildFunctionIndex(const QString &runtimeScript);
    const DocIndex &functionIndex() const { return doc_; }

    // The show: prepares the pages and the list, then runs modally.
    int exec() override;
    void done(int result) override;

    SelectorPage activePage() const;
    // The list item selected on "Fields" (nullptr when none).
    QTreeWidgetItem *selectedItem() const;

    // --- the pages ----------------------------------------------------------------
    QTabWidget *PageControl1 = nullptr;
    QTreeWidget *ListView1 = nullptr;
    QLineEdit *e_trova = nullptr;
    QPushButton *b_find = nullptr, *b_select = nullptr, *b_previous = nullptr, *b_zero = nullptr;
    QListWidget *FnxGroupsList = nullptr, *FnxNamesList = nullptr;
    QTextBrowser *PreviewBox = nullptr;
    QLineEdit *SearchText = nullptr;
    QPushButton *b_findText = nullptr, *b_selectFunction = nullptr;
    QTableWidget *ds_task = nullptr;
    QButtonGroup *viewOptions = nullptr;
    QPushButton *b_selectView = nullptr;
    QButtonGroup *appGroup = nullptr, *fsGroup = nullptr, *repoGroup = nullptr;
    QPushButton *b_selectApp = nullptr;
    DataGrid *expGrid = nullptr;
    QPushButton *b_selectExp = nullptr;
    QAction *a_select = nullptr, *a_exit = nullptr, *a_zoom = nullptr;

public Q_SLOTS:
    void selectField();
    void previousValue();
    void zeroValue();
    void findField();
    void zoom();
    void selectCurrentPage();
    void selectFunction();
    void findText();
    void selectViewInfo();
    void selectApplicationInfo();
    void selectExpression();

private:
    void prepareShow();
    void fillList();
    void fillViews();
    void showGroup(int row);
    void showFunction(const QString &name);
    void resetApplicationGroups();
    const SelectorItem *itemOf(QTreeWidgetItem *item) const;
    QWidget *makeFieldsPage();
    QWidget *makeFunctionsPage();
    QWidget *makeViewInfoPage();
    QWidget *makeApplicationInfoPage();
    QWidget *makeExpressionsPage();

    Tdm_form &dm_;
    DocIndex doc_;
    std::vector<SelectorItem> items_;
    TableModel *expModel_ = nullptr;
    std::vector<qint64> remembered_;   // bookmarks of the four view tables
    bool resetting_ = false;
};

} // namespace kv
