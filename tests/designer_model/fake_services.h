// Designer services for tests: answers from queues (an empty queue gives
// Cancel) and a record of every call with its arguments.
#pragma once

#include "designer_model/designer_services.h"

#include <QStringList>

#include <deque>

namespace kvtest {

// Stands in for the designer's dialogs and action creation, so a test can script the answers
// beforehand and inspect the calls afterwards. Calls that return an answer store their request,
// append a text line to the shared call list, then take the next queued answer; the two action
// calls only append their line. Answers leave each queue in the order they were pushed, so a test
// must fill the queues before running the code that asks.
class FakeServices : public kv::design::DesignerServices {
public:
    QStringList calls;
    std::deque<kv::design::ViewSelectAnswer> views;
    std::deque<QString> pictures;
    std::deque<kv::design::NavigatorWizardAnswer> wizards;
    kv::design::ViewSelectRequest lastView;
    kv::design::NavigatorWizardRequest lastWizard;
    QString lastPictureFolder;

    kv::design::ViewSelectAnswer viewSelect(const kv::design::ViewSelectRequest &r) override
    {
        lastView = r;
        calls << QStringLiteral("viewSelect(%1,%2)").arg(r.view_value).arg(r.views_only);
        return take(views);
    }
    QString choosePicture(const QString &folder) override
    {
        lastPictureFolder = folder;
        calls << QStringLiteral("choosePicture(%1)").arg(folder);
        return take(pictures);
    }
    kv::design::NavigatorWizardAnswer navigatorWizard(const kv::design::NavigatorWizardRequest &r) override
    {
        lastWizard = r;
        calls << QStringLiteral("navigatorWizard(%1,%2)").arg(r.view).arg(r.viewEnabled);
        return take(wizards);
    }
    void nuova_azione_prg(const QString &name, bool firstLevel) override
    {
        calls << QStringLiteral("nuova_azione_prg(%1,%2)").arg(name).arg(firstLevel);
    }
    void crea_azioni_default_view(const QString &view, const QString &action, bool insert, bool post,
                                  bool del, bool undo, bool firstLevel) override
    {
        // The two-argument form fills both names in one pass, so a percent marker inside a view
        // name is not replaced by the action. The four flags are printed without separators:
        // insert and del alone give 1010.
        calls << QStringLiteral("crea_azioni_default_view(%1,%2,%3%4%5%6,%7)")
                     .arg(view, action)
                     .arg(int(insert))
                     .arg(int(post))
                     .arg(int(del))
                     .arg(int(undo))
                     .arg(firstLevel);
    }

private:
    template <class T> static T take(std::deque<T> &q)
    {
        if (q.empty())
            return T{};
        // Copied before the pop, which destroys the queue's own element.
        T v = q.front();
        q.pop_front();
        return v;
    }
};

} // namespace kvtest
