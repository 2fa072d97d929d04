// Three property dialogs of the designer, each one long-lived instance:
// "Column options" (Tf_tabdef) for a control placed in a grid, the grid
// options (Tf_grid_options) and the "DBNavigator wizard" (Tf_dbnavigator)
// of a new navigator. Each has one entry point that presets its edits, shows
// it modally and gives what OK leaves; the choosers behind its F5 zooms come
// through the Chooser seam and function slots (an absent one does nothing).
#pragma once

#include "designer_model/column_options.h"
#include "designer_model/designer_services.h"

#include <QDialog>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class QAction;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace kv {
class Chooser;
}

namespace kv::design {

// The CSS class selection: given the expression number of the value (empty
// when it holds none), the chosen class or expression reference, nothing
// when cancelled.
using CssChoice = std::function<std::optional<QString>(const QString &expressionNumber)>;
// "View select" without preset: the chosen view, nothing when cancelled.
using ViewChoice = std::function<std::optional<QString>()>;

// "Column options": the column options string of a grid child.
class Tf_tabdef : public QDialog {
    Q_OBJECT
public:
    explicit Tf_tabdef(Chooser *chooser = nullptr, CssChoice css = {}, QWidget *parent = nullptr);
    void setChooser(Chooser *chooser) { chooser_ = chooser; }
    void setCssChoice(CssChoice css) { css_ = std::move(css); }

    // Presets the edits from current (the program's expression calls read as
    // references), shows the dialog and gives column_options on OK.
    std::optional<QString> columnOptions(const QString &current, const QString &program);

    void preset(const QString &columnOptions, const QString &program);
    ColumnOptions edits() const;
    // F5 "Zoom" on the focused edit; double click on a CSS edit.
    void zoom();
    void zoomEdit(QLineEdit *edit);

    QString column_options;

    QLineEdit *e_line = nullptr, *e_dacol = nullptr, *e_acol = nullptr;
    QLineEdit *e_title = nullptr, *e_rowcss = nullptr, *e_headercss = nullptr, *e_footer = nullptr,
              *e_footercss = nullptr, *e_tooltip = nullptr, *e_action = nullptr;
    QCheckBox *c_hidesort = nullptr;
    QPushButton *b_ok = nullptr, *b_cancel = nullptr;
    QAction *a_zoom = nullptr;

public slots:
    // "&Ok": builds column_options; a value that cannot be stored is named
    // and the dialog stays open.
    void accept() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isCssEdit(const QLineEdit *e) const;
    bool isTextEdit(const QLineEdit *e) const;

    Chooser *chooser_;
    CssChoice css_;
    QString program_;
};

// The grid options ("f_grid_options"): the override box and the eight flags.
class Tf_grid_options : public QDialog {
    Q_OBJECT
public:
    explicit Tf_grid_options(QWidget *parent = nullptr);

    // Presets the boxes from current (Default or the eight flags), shows the
    // dialog and gives the options on OK.
    std::optional<QString> gridOptions(const QString &current);

    void preset(const GridOptions &options);
    GridOptions options() const;
    // The override box's click: the eight boxes enabled when it is checked,
    // disabled otherwise; their checks stay.
    void overrideClick();

    std::array<QCheckBox *, 8> c_flags{};
    QCheckBox *c_override = nullptr;
    QPushButton *b_ok = nullptr, *b_cancel = nullptr;
};

// The "DBNavigator wizard": the view of a new navigator, which of its buttons
// it shows and the actions they call.
class Tf_dbnavigator : public QDialog {
    Q_OBJECT
public:
    explicit Tf_dbnavigator(Chooser *chooser = nullptr, ViewChoice views = {}, QWidget *parent = nullptr);
    void setChooser(Chooser *chooser) { chooser_ = chooser; }
    void setViewChoice(ViewChoice views) { views_ = std::move(views); }

    // Presets the view edit (the six action edits follow it), shows the
    // dialog and gives its edits and boxes; ok is set only by OK.
    NavigatorWizardAnswer run(const NavigatorWizardRequest &request);
    NavigatorWizardAnswer answer() const;

    // F5 "Zoom" on the focused edit.
    void zoom();
    void zoomEdit(QLineEdit *edit);

    QLineEdit *e_view = nullptr;
    QLineEdit *e_insert = nullptr, *e_post = nullptr, *e_delete = nullptr, *e_undo = nullptr;
    QLineEdit *e_detail = nullptr, *e_select = nullptr;
    QCheckBox *c_navigation = nullptr, *c_recordset = nullptr, *c_detail = nullptr, *c_select = nullptr;
    QGroupBox *g_actions = nullptr;
    QPushButton *b_ok = nullptr, *b_cancel = nullptr;
    QAction *a_zoom = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void viewChanged(const QString &view);
    std::array<QLineEdit *, 6> actionEdits() const;

    Chooser *chooser_;
    ViewChoice views_;
};

} // namespace kv::design
