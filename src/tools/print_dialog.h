// "Print information": the three expressions of a Print statement (report
// template, output file name, printer name) and the output resources whose
// data the report uses, chosen from the tree of the output resources the
// project's programs declare. "&Design" opens the outside report designer
// on an existing report or on a new one made from a template beside the
// executable. The chosen resources live in t_printdef.
#pragma once

#include "repository/program/operations.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace kv {

class Chooser;
class DataGrid;
class ProjectContext;
class TableModel;
class Tdm_form;

// A sorted list to pick one entry from; the caller sets the caption.
class Tf_scelta_da_list : public QDialog {
    Q_OBJECT
public:
    explicit Tf_scelta_da_list(QWidget *parent = nullptr);
    void setEntries(const QStringList &entries);
    QString selected() const;
    void accept() override;

    QListWidget *list = nullptr;
    QPushButton *b_ok = nullptr;
};

class Tf_print : public QDialog {
    Q_OBJECT
public:
    Tf_print(Tdm_form &dm, const ProjectContext &context, Chooser &chooser, QWidget *parent = nullptr);

    // carica_prg: the edits from the statement's q7ref, t_printdef from its
    // print resource list, the tree from the folders.
    void prepare(const QString &q7ref, const QString &callparam);
    // prepare, then shown modally; true for OK.
    bool edit(const QString &q7ref, const QString &callparam);

    // Results: "N:M:K" (an empty edit counts 0), the three numbers, and the
    // rows of t_printdef as a print resource list that reads back in place.
    QString print_exprs;
    ops::PrintReference reference() const;
    QString resourceList() const;

    void include();
    void exclude();
    void zoom(QLineEdit *edit);
    void design();
    void accept() override;
    void done(int result) override;

    // The file dialog of "&Design" > No (tests replace it): a .rep file or empty.
    std::function<QString()> chooseReportFile;

    // --- widgets --------------------------------------------------------------------
    QLineEdit *e_modello = nullptr, *e_pdf = nullptr, *ed_printer = nullptr;
    QTreeWidget *tree = nullptr;
    DataGrid *grid = nullptr;
    QPushButton *b_include = nullptr, *b_exclude = nullptr, *b_ok = nullptr, *b_design = nullptr;
    Tf_scelta_da_list *templates = nullptr;

private:
    void endEditing();

    Tdm_form &dm_;
    const ProjectContext &context_;
    Chooser &chooser_;
    TableModel *model_ = nullptr;
};

} // namespace kv
