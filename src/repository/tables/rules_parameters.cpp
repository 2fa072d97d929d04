// Actual parameters of a call (tmp_callparams) and parts of a SQL formula
// (t_formulas_sql): each row is made either a field reference or an
// expression before it is posted; formula parts are numbered in the order
// they were added, and a part with neither is dropped.
#include "repository/tables/dm_form.h"
#include "repository/tables/rules_common.h"

#include <algorithm>

namespace kv {

namespace {

using rules::addHook;

QString S(const char *s) { return QString::fromLatin1(s); }

void referenceOrExpression(Table &t)
{
    const QString field = t.text(S("Field"));
    const QString type = t.text(S("Type"));
    const int exp = t.asInt(S("Exp"));
    if (!field.isEmpty() && type != S("Ref")) {
        if (type == S("Exp") && exp > 0) {
            t.setValue(S("Field"), QVariant());
        } else {
            t.setValue(S("Type"), S("Ref"));
            t.setValue(S("Exp"), 0);
        }
    } else if (!field.isEmpty()) {
        if (exp > 0)
            t.setValue(S("Exp"), 0);
    } else if (exp > 0 && type != S("Exp")) {
        t.setValue(S("Type"), S("Exp"));
    }
}

} // namespace

void installParameterRules(Tdm_form &dm)
{
    addHook(dm.tmp_callparams->hooks().beforePost, [](Table &t) { referenceOrExpression(t); });

    addHook(dm.t_formulas_sql->hooks().onNewRecord, [](Table &t) { t.setValueRaw(S("ID"), -1); });
    addHook(dm.t_formulas_sql->hooks().beforePost, [](Table &t) {
        referenceOrExpression(t);
        if (t.asInt(S("Exp")) == 0 && t.text(S("Field")).isEmpty()) {
            t.cancel();
            throw SilentAbort{};
        }
    });
    addHook(dm.t_formulas_sql->hooks().afterPost, [](Table &t) {
        if (t.isNull(S("ID")) || t.asInt(S("ID")) >= 1)
            return;
        const int self = t.currentPhysicalRow();
        std::vector<int> others = rules::rowsInRange(t);
        others.erase(std::remove(others.begin(), others.end(), self), others.end());
        const int id = int(rules::highest(t, others, S("ID")) + 1);
        t.edit();
        try {
            t.setValue(S("ID"), id);
            t.post();
        } catch (...) {
            if (t.isEditing())
                t.cancel();
            throw;
        }
    });
}

} // namespace kv
