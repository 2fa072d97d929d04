// A chooser for tests: records each call with its arguments and answers
// from queues; an empty queue gives the call's cancel result.
#pragma once

#include "repository/seams/chooser.h"

#include <QStringList>
#include <deque>

namespace kv {

class ScriptedChooser : public Chooser {
public:
    QStringList calls;
    std::deque<int> expressions;
    std::deque<FieldChoice> fields;
    std::deque<ActionChoice> actions;
    std::deque<QString> models;        // a null QString means Cancel
    std::deque<QString> dataTypes;
    FieldChoiceRequest lastFieldRequest;
    ActionChoiceRequest lastActionRequest;

    int call_scelta_exp(int expression) override;
    FieldChoice call_scelta_campoprg(const FieldChoiceRequest &request) override;
    ActionChoice call_scelta_azione(const ActionChoiceRequest &request) override;
    QString call_scelta_modello(const QString &model) override;
    QString call_scelta_modello_exp(const QString &value) override;
    QString decodifica_datatype(const QString &model, const QString &table,
                                const QString &field) override;
    void call_mask_def(const QString &dataType) override;

    // A field answer given with OK.
    static FieldChoice field(const QString &value, SelectorPage page = SelectorPage::Fields);
};

} // namespace kv
