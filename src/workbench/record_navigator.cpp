/*
 * Decides what the create and delete keys act on, and runs the plain record operations on one
 * current table. The route functions only choose; the caller carries out the result. insert,
 * deleteRecord and cancel take the table set by setDataSource, return false without one, and pass
 * their work through runTableOperation, which turns exceptions into false.
 */
#include "workbench/record_navigator.h"

#include "platform/prompter.h"
#include "platform/table.h"
#include "workbench/object_rules.h"

#include <exception>
#include <functional>

namespace kv {

CreateRoute routeCreate(bool focusInTree, const Table *dataSource, const CreateTargets &t)
{
    if (focusInTree)
        return CreateRoute::NavigatorNew;
    // Must come before the comparisons: an unset target is null too, and a null source would match
    // it.
    if (!dataSource)
        return CreateRoute::Nothing;
    if (dataSource == t.programs)
        return CreateRoute::NewProgram;
    if (dataSource == t.views)
        return CreateRoute::NewView;
    if (dataSource == t.actions)
        return CreateRoute::NewAction;
    return CreateRoute::PlainRecord;
}

DeleteRoute routeDelete(bool focusInTree, const Table *dataSource)
{
    // Focus in the tree wins even when a data source is still set.
    if (focusInTree)
        return DeleteRoute::NavigatorDelete;
    return dataSource ? DeleteRoute::DeleteRecord : DeleteRoute::Nothing;
}

namespace {

// Runs a table operation the way a navigator button does: a silent abort
// from a hook cancels quietly, an error is shown.
bool runTableOperation(const std::function<void()> &fn)
{
    try {
        fn();
        return true;
    } catch (const SilentAbort &) {
        return false;
    } catch (const std::exception &e) {
        prompter().error(QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace

RecordNavigator::RecordNavigator(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dbnav"));
}

Table *RecordNavigator::dataSource() const { return ds.data(); }

void RecordNavigator::setDataSource(Table *table)
{
    // Setting the same table again emits no signal.
    if (ds == table)
        return;
    ds = table;
    Q_EMIT dataSourceChanged(table);
}

bool RecordNavigator::insert()
{
    // Null also once the table has been destroyed, as ds is a QPointer.
    Table *t = ds.data();
    if (!t)
        return false;
    const bool atEnd = appending.contains(t);
    // True says that the call did not throw, not that the row is posted.
    return runTableOperation([t, atEnd] { atEnd ? t->append() : t->insert(); });
}

void RecordNavigator::setAppending(const Table *table, bool on)
{
    if (on)
        appending.insert(table);
    else
        appending.remove(table);
}

bool RecordNavigator::deleteRecord()
{
    Table *t = ds.data();
    // An empty table that is being edited still goes on to the question.
    if (!t || (t->isEmpty() && !t->isEditing()))
        return false;
    // The program row's delete would empty the loaded program's views,
    // actions, forms and expressions; a program is deleted from its node.
    if (t->name() == QLatin1String("t_programmi") || t->name() == QLatin1String("elenco_prg")) {
        prompter().inform(programListDeleteMessage());
        return false;
    }
    if (prompter().askOkCancel(QString::fromLatin1(kDeleteRecordQuestion)) != Answer::Ok)
        return false;
    return runTableOperation([t] { t->deleteRecord(); });
}

bool RecordNavigator::cancel()
{
    Table *t = ds.data();
    if (!t)
        return false;
    return runTableOperation([t] { t->cancel(); });
}

} // namespace kv
