// The rules of the operations grid that need no widget: which column the
// focus lands in when a column is entered, which expression the panel under
// the grid shows, which settings colour a statement kind is drawn in, what a
// zoom does in each column, and the check and the new order of a block of
// statements moved to follow the current one.
#pragma once

#include <QString>

#include <vector>

namespace kv::opsgrid {

// The columns of dbgrid_operazioni, in their order.
enum Column { ColId = 0, ColStatement = 1, ColObject = 2, ColParameters = 3, ColCondition = 4 };

// What the rules read of a statement row.
struct StatementView {
    QString kind;        // operazione
    QString tipologia;
    QString q7ref;
    QString q7refWide;
    int exp1 = 0;
    int exp2 = 0;
};

// True for a Recordset whose command is Locate, Snapshot start or Snapshot
// attach: its "Parameters" holds the keys or an expression and is edited.
bool recordsetParametersEdited(const StatementView &row);

// The column the focus ends in when it enters `column` of the row.
int columnOnEnter(const StatementView &row, int column);

// The expression number the panel shows for the focused column (0: the
// panel is hidden).
int panelExpression(const StatementView &row, int column);

// The [Operators_color] key of a kind; empty for a kind drawn black.
QString statementColourKey(const QString &kind);

// What a zoom (F5, double click) runs for the field of the focused column.
enum class ZoomStep {
    Nothing,
    StatementEditor,      // operazioni_open
    CallParameters,       // the call parameters dialog
    LocateKeys,           // the locate record dialog
    ParametersExpression, // call_scelta_exp into exp1
    ConditionExpression,  // call_scelta_exp into exp2
};
ZoomStep zoomStep(const StatementView &row, const QString &field);

// A "Move rows" request read from the dialog's two edits.
struct MoveRowsCheck {
    bool ok = false;
    bool silent = false;   // an edit left empty: nothing happens, no message
    int from = 0, to = 0;
    QString message;       // why nothing moves
};
// count: rows of the action; current: the id of the current row.
MoveRowsCheck checkMoveRows(const QString &fromText, const QString &toText, int current,
                            int count);

// The ids 1..count in their order after the block from..to has been moved to
// follow the row `current` (the check above has passed).
std::vector<int> movedOrder(int count, int from, int to, int current);

} // namespace kv::opsgrid
