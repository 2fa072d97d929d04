// The "Actions" page of the program editor: the statements of the current
// action in dbgrid_operazioni, coloured by kind from the settings, with the
// panel under it that shows the expression of the focused cell. The grid's
// events run the rules of operations_rules.h and the OperationsEditor.
#pragma once

#include <QColor>
#include <QHash>
#include <QWidget>

#include <functional>

class QAction;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;

namespace kv {

class DataGrid;
class GridModel;
class OperationsEditor;
class Table;
class Tdm_form;
class Tf_config;

class OperationsPage : public QWidget {
    Q_OBJECT
public:
    // pointNavigator: makes the main window's record navigator follow a
    // table (dbnav), run when the grid is entered.
    OperationsPage(Tdm_form &dm, Tf_config &config, OperationsEditor &editor,
                   std::function<void(Table *)> pointNavigator, QWidget *parent = nullptr);

    DataGrid *dbgrid_operazioni() const { return grid; }
    GridModel *model() const { return model_; }
    QWidget *Panel_expression() const { return panel; }
    QPlainTextEdit *DB_espress() const { return espress; }
    QMenu *popupMenu() const { return menu; }
    // Room above the grid for the action's catch controls and "Copy
    // action", after the action's name edit.
    QHBoxLayout *headerLayout() const { return header; }
    // The action's name, bound to t_azioni.azione.
    QLineEdit *e_azione() const { return nameEdit; }
    // Typing in the name edit while it has the focus: the navigator node of
    // the action takes the text at once.
    std::function<void(const QString &text)> onActionNameTyped;

    // The colours of the kinds read again from the settings, every row
    // drawn again (after Settings were saved).
    void refreshColours();
    // The font colour of a kind as the grid draws it.
    QColor kindColour(const QString &kind) const;

    // An action was shown on the page: the panel is hidden until a cell
    // with an expression is focused.
    void actionShown();
    void zoom();       // F5, double click
    void moveRows();   // Ctrl+M

private:
    void cellRule();
    void onColumnEntered(int column);
    void onColumnExited(int column);
    bool onKey(class QKeyEvent *e);
    void apply(int focusColumn);
    QString fieldOf(int column) const;

    Tdm_form &dm;
    Tf_config &config;
    OperationsEditor &editor;
    std::function<void(Table *)> pointNavigator;
    DataGrid *grid = nullptr;
    GridModel *model_ = nullptr;
    QWidget *panel = nullptr;
    QPlainTextEdit *espress = nullptr;
    QMenu *menu = nullptr;
    QHBoxLayout *header = nullptr;
    QLineEdit *nameEdit = nullptr;
    QHash<QString, QColor> colours;   // key -> colour, read by refreshColours
};

} // namespace kv
