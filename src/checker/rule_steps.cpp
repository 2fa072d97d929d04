// The program's own rows: its initial action, its parameters' and its
// variables' data models.
#include "checker/rule_steps.h"

#include "checker/rule_support.h"
#include "repository/tables/dm_form.h"

namespace kv {

Findings check_property(const CheckRun &run)
{
    Findings out;
    const Table &t = *run.dm.t_programmi;
    // applyRules demands a CSS test, but the single rule below is an Action rule, so this one is
    // never called.
    const auto noCss = [](const QString &) { return false; };
    // The rule is not mandatory, so an empty ref gives no finding; only an action that is named
    // but absent from the repository does.
    for (int r : t.allRowsInOrder())
        applyRules(t, r, {{"ref", RuleTest::Action, false, "Initial action does not exist"}}, run, noCss, {},
                   QStringLiteral("program"), out);
    return out;
}

Findings check_param(const CheckRun &run)
{
    Findings out;
    const Table &t = *run.dm.t_parametri;
    const ColumnRead id(t, "id"), nome(t, "nome"), modello(t, "modello");
    for (int r : t.allRowsInOrder()) {
        const Placeholders v{{QStringLiteral("<id>"), id.text(r)}, {QStringLiteral("<nome>"), nome.text(r)}};
        const QString target = QStringLiteral("parameter ") + id.text(r);
        const QString model = modello.text(r);
        // errmodello also calls an empty name faulty, so the empty case must come first to get its
        // own message. For id 3 and nome x it reads: Missing model for parameter (3) "x".
        if (model.isEmpty())
            out.push_back({fillMessage("Missing model for parameter (<id>) \"<nome>\"", v), target});
        else if (run.refs.errmodello(model))
            out.push_back({fillMessage("Model for parameter (<id>) \"<nome>\" does not exists", v), target});
    }
    return out;
}

// The picture column is taken as the name of the data model and looked up like a parameter's
// modello. A variable gives at most one finding, since the two faults exclude each other.
Findings check_var(const CheckRun &run)
{
    Findings out;
    const Table &t = *run.dm.t_variabili_prg;
    const ColumnRead alias(t, "alias"), picture(t, "picture");
    for (int r : t.allRowsInOrder()) {
        const Placeholders v{{QStringLiteral("<alias>"), alias.text(r)}};
        const QString target = QStringLiteral("variable ") + alias.text(r);
        const QString model = picture.text(r);
        if (model.isEmpty())
            out.push_back({fillMessage("Missing model for variable \"<alias>\"", v), target});
        else if (run.refs.errmodello(model))
            out.push_back({fillMessage("Model in variable \"<alias>\" does not exist", v), target});
    }
    return out;
}

} // namespace kv
