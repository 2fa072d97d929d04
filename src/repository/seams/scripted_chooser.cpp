/*
 * Plays the dialogs' part without showing any: a call is first written to the calls log as text,
 * then answered from the front of the queue for its kind. Answers are consumed in order, so a test
 * must queue them in the order the tested code will ask. When a queue runs dry, the default set up
 * by the method stands in. The last field and action requests are also kept whole for closer
 * inspection.
 */
#include "repository/seams/scripted_chooser.h"

namespace kv {

namespace {
QString yesNo(bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); }

// Leaves out untouched when the queue is empty, so the value the caller put there beforehand
// becomes the answer; the result tells the two cases apart.
template <typename T>
bool takeFront(std::deque<T> &queue, T &out)
{
    if (queue.empty()) return false;
    out = queue.front();
    queue.pop_front();
    return true;
}
} // namespace

int ScriptedChooser::call_scelta_exp(int expression)
{
    calls << QStringLiteral("call_scelta_exp(%1)").arg(expression);
    int answer = 0;
    takeFront(expressions, answer);
    return answer;
}

FieldChoice ScriptedChooser::call_scelta_campoprg(const FieldChoiceRequest &r)
{
    lastFieldRequest = r;
    // All six values go into one arg() call, which replaces the markers in a single pass; a "%2"
    // inside r.value therefore stays literal in the log.
    calls << QStringLiteral("call_scelta_campoprg(%1,%2,%3,%4,%5,%6)")
                 .arg(r.value, yesNo(r.sessionVars), yesNo(r.parameters), yesNo(r.programVars),
                      yesNo(r.viewFields), r.viewFilter);
    FieldChoice answer;
    takeFront(fields, answer);
    return answer;
}

ActionChoice ScriptedChooser::call_scelta_azione(const ActionChoiceRequest &r)
{
    lastActionRequest = r;
    calls << QStringLiteral("call_scelta_azione(%1,%2,%3,%4,%5)")
                 .arg(r.currentAction, r.loopView, r.actionOrder, r.endCondition,
                      yesNo(r.operationMode));
    ActionChoice answer;
    // With nothing queued, ok stays false and the action empty, but the repeat options return as
    // they came in, for example endCondition "True" stays "True". A queued answer is returned
    // unaltered, even if its ok is false.
    if (!takeFront(actions, answer)) {
        answer.loopView = r.loopView;
        answer.actionOrder = r.actionOrder;
        answer.endCondition = r.endCondition;
    }
    return answer;
}

QString ScriptedChooser::call_scelta_modello(const QString &model)
{
    calls << QStringLiteral("call_scelta_modello(%1)").arg(model);
    QString answer;
    // Only a null string counts as Cancel; an empty, non-null one is returned as the choice.
    if (!takeFront(models, answer) || answer.isNull()) return model;
    return answer;
}

// Draws on the same models queue as call_scelta_modello(), so mixed calls share one sequence of
// answers, but logs under its own name.
QString ScriptedChooser::call_scelta_modello_exp(const QString &value)
{
    calls << QStringLiteral("call_scelta_modello_exp(%1)").arg(value);
    QString answer;
    if (!takeFront(models, answer) || answer.isNull()) return value;
    return answer;
}

QString ScriptedChooser::decodifica_datatype(const QString &model, const QString &table,
                                             const QString &field)
{
    calls << QStringLiteral("decodifica_datatype(%1,%2,%3)").arg(model, table, field);
    QString answer;
    takeFront(dataTypes, answer);
    return answer;
}

void ScriptedChooser::call_mask_def(const QString &dataType)
{
    calls << QStringLiteral("call_mask_def(%1)").arg(dataType);
}

// Builds an answer to push onto fields; the item captions stay empty and the previous and zero
// value flags false unless the test sets them.
FieldChoice ScriptedChooser::field(const QString &value, SelectorPage page)
{
    FieldChoice c;
    c.ok = true;
    c.value = value;
    c.page = page;
    return c;
}

} // namespace kv
