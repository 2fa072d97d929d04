// The program checker's window: the findings of the last check as a
// read-only list, "&Ok", "Delete unused expressions" (shown only after the
// search for unused expressions) and the pop-up item "Exit" (Esc). The
// check itself is ProgramCheck; the window runs it under the wait cursor
// and shows its lines. F8, "&Check and save" and the check-in run it
// through the ProgramChecker interface.
#pragma once

#include "checker/program_check.h"
#include "tools/program_checker.h"

#include <QDialog>

class QAction;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace kv {

class ProjectContext;
class Tdm_form;

class Tf_checkprg : public QDialog, public ProgramChecker {
    Q_OBJECT
public:
    Tf_checkprg(Tdm_form &dm, const ProjectContext &project, QWidget *owner = nullptr);

    // The check the window runs (its interpreter, its input lists).
    ProgramCheck &check() { return core; }

    void check_globale() override;
    void ripristina_posizioni() override;
    void CheckExpNotUsed() override;
    bool errors_found() const override { return core.errors_found(); }
    void setDeleteUnusedVisible(bool visible) override;
    // Centred on its owner, returns when "&Ok" or Esc closes it.
    void showModal() override;

    // The lines the list shows.
    QStringList lines() const;

    QPlainTextEdit *lista = nullptr;
    QPushButton *btn_ok = nullptr;
    QPushButton *btn_elimina_expnotused = nullptr;
    QMenu *popup = nullptr;
    QAction *act_exit = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showLines();
    void deleteUnused();
    QString programName() const;

    Tdm_form &dm;
    ProgramCheck core;
};

} // namespace kv
