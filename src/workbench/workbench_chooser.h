// The chooser of the main window: the selection helpers over the real
// dialogs. The Selector and the mask help are made here, once; expression,
// action and model selection plug their modal runs into dialogs() when they
// are built (until then their calls give the cancel result). Owns the block
// reading of the six table-definition tables.
#pragma once

#include "repository/choosers/table_defs_refresh.h"
#include "repository/seams/chooser.h"
#include "repository/seams/chooser_dialogs.h"

#include <memory>

class QWidget;

namespace kv {

class ProjectContext;
class Tdm_form;
class Tf_formula_sql;
class Tf_scelta_campiview;
class Tf_sceltacampiprg;
class Tf_wizmask;

class WorkbenchChooser : public Chooser {
public:
    // The dialogs are children of parent (the main window).
    WorkbenchChooser(Tdm_form &dm, QWidget *parent);
    ~WorkbenchChooser() override;

    int call_scelta_exp(int expression) override;
    FieldChoice call_scelta_campoprg(const FieldChoiceRequest &request) override;
    ActionChoice call_scelta_azione(const ActionChoiceRequest &request) override;
    QString call_scelta_modello(const QString &model) override;
    QString call_scelta_modello_exp(const QString &value) override;
    QString decodifica_datatype(const QString &model, const QString &table,
                                const QString &field) override;
    void call_mask_def(const QString &dataType) override;

    // Reads the Selector's function documentation beside the runtime script
    // (after the login, when the runtime lookup can read the configuration).
    void buildFunctionIndex(const QString &runtimeScript);

    // The folders the view-model list reads (the session's context).
    void setProjectContext(const ProjectContext *context) { context_ = context; }

    // The single instances of the SQL formula dialog (its zooms go through
    // this chooser) and of the view-model list, made on first use with the
    // main window as parent. The view-model list needs the project context.
    Tf_formula_sql &sqlFormula();
    Tf_scelta_campiview &viewModelList();

    ChooserDialogs &dialogs() { return dialogs_; }
    Tf_sceltacampiprg &selector() const { return *selector_; }
    Tf_wizmask &maskHelp() const { return *mask_; }
    TableDefsRefresh &tableDefinitions() { return tableDefs_; }

private:
    Tdm_form &dm_;
    QWidget *parent_;
    const ProjectContext *context_ = nullptr;
    ChooserDialogs dialogs_;
    Tf_formula_sql *sqlFormula_ = nullptr;
    Tf_scelta_campiview *viewModelList_ = nullptr;
    Tf_sceltacampiprg *selector_;
    Tf_wizmask *mask_;
    TableDefsRefresh tableDefs_;
};

} // namespace kv
