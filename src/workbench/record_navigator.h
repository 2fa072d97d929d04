// The record navigator shared by every grid of the main window, and the
// routing of the common record keys: F4 creates, F3 deletes after "Delete
// record?", F6 cancels the pending edit. Every grid points the navigator at
// its own data source when it is entered; entering the project tree clears
// it. The decisions are plain functions so that they are tested headless.
#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>

namespace kv {

class Table;

// Asked before a record is deleted.
inline const char *const kDeleteRecordQuestion = "Delete record?";

// Commands of objects whose creation is more than a new row: a program, a
// view or an action, and the navigator's own "New..." and "Delete". The
// editors of those objects implement it.
class ObjectCommands {
public:
    virtual ~ObjectCommands() = default;
    virtual void newProgram() = 0;
    virtual void newView() = 0;
    virtual void newAction() = 0;
    virtual void navigatorNew() = 0;     // "New..." on the selected tree node
    virtual void navigatorDelete() = 0;  // "Delete" on the selected tree node
};

// The data sources that make "Create record" create a whole object.
struct CreateTargets {
    const Table *programs = nullptr;  // ds_programmi
    const Table *views = nullptr;     // ds_task
    const Table *actions = nullptr;   // ds_azioni
};

enum class CreateRoute { NavigatorNew, NewProgram, NewView, NewAction, PlainRecord, Nothing };
enum class DeleteRoute { NavigatorDelete, DeleteRecord, Nothing };

// F4 / "Create record": in the project tree its "New..."; else by the
// navigator's data source.
CreateRoute routeCreate(bool focusInTree, const Table *dataSource, const CreateTargets &t);
// F3 / "Delete record": in the project tree its "Delete"; else the record.
DeleteRoute routeDelete(bool focusInTree, const Table *dataSource);

class RecordNavigator : public QObject {
    Q_OBJECT
public:
    explicit RecordNavigator(QObject *parent = nullptr);

    Table *dataSource() const;
    void setDataSource(Table *table);   // nullptr clears it

    // A plain new record in the data source. False when there is no data
    // source or the table refused (its error has been shown).
    bool insert();
    // Asks "Delete record?" (OK/Cancel); on OK deletes the current record.
    // False when nothing was deleted.
    bool deleteRecord();
    // Cancels the pending edit.
    bool cancel();
    // A plain new record of table goes to the end, not before the current row.
    void setAppending(const Table *table, bool on = true);

Q_SIGNALS:
    void dataSourceChanged(kv::Table *table);

private:
    QPointer<Table> ds;
    QSet<const Table *> appending;
};

} // namespace kv
