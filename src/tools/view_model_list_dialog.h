// "Field of View selection": the names of the application's view models, or
// the fields of one of them, read straight from the scripts. The view
// editors show it and read the selected entry; carica_lista builds the list
// without a show too.
#pragma once

#include <QDialog>
#include <QString>

class QListWidget;
class QPushButton;

namespace kv {

class ProjectContext;
class Tdm_form;

class Tf_scelta_campiview : public QDialog {
    Q_OBJECT
public:
    Tf_scelta_campiview(const Tdm_form &dm, const ProjectContext &context, QWidget *parent = nullptr);

    // "elenco_view" lists the view models; any other value the fields of
    // view_model_name.
    QString list_mode;
    QString view_model_name;

    QListWidget *ListBox1 = nullptr;
    QPushButton *b_select = nullptr;

    // Builds the list; a missing file is shown as an error and leaves the
    // list empty (false).
    bool carica_lista();
    // Builds the list, gives it the focus and runs modally.
    int exec() override;
    // The selected entry ("" when none).
    QString selectedEntry() const;

private:
    const Tdm_form &dm_;
    const ProjectContext &context_;
};

} // namespace kv
