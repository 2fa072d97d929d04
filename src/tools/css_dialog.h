// "CSS selection": the classes of the application's style sheet, the rule
// of the highlighted class in the editable sheet, its preview, and the
// result: a class name or an expression reference. Every show finds the
// sheet again (definisce_filecss) and reloads the list (ricarica_css).
#pragma once

#include "repository/choosers/css_sheet.h"

#include <QDialog>
#include <QString>

#include <functional>

class QAction;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTextBrowser;
class QTreeWidget;

namespace kv {

class Chooser;
class ProjectContext;
class Tdm_form;

class Tf_scelta_css : public QDialog {
    Q_OBJECT
public:
    // The open dialog: given the file in use and the sheets' folder, the
    // file picked, or empty when cancelled.
    using OpenSheet = std::function<QString(const QString &current, const QString &folder)>;

    Tf_scelta_css(Tdm_form &dm, const ProjectContext &context, Chooser &chooser, QWidget *parent = nullptr);

    void setOpenSheet(OpenSheet fn) { openSheet_ = std::move(fn); }

    // The caller's protocol: preset the expression number (empty or N) and
    // run modally; on true selected_css is what goes into the column.
    bool choose(const QString &expressionNumber);

    // --- actions --------------------------------------------------------------------
    void definisce_filecss();
    void ricarica_css();
    void chooseExpression();    // F5, double click on e_expr
    void saveCss();             // "&Save CSS"
    void select();              // Enter, double click, "&Select"

    // The style sheet in use (the open dialog's file name).
    QString openFileName() const { return fileName_; }
    QStringList classList() const;
    const CssSheetText &sheet() const { return sheet_; }
    // The page the preview was last given.
    QString previewPage() const { return previewPage_; }

    QString selected_css;
    QString current_css_class;
    QString reload_marker;

    // --- widgets --------------------------------------------------------------------
    QTreeWidget *ListView1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QTextBrowser *WebBrowser1 = nullptr;
    QLineEdit *e_expr = nullptr;
    QPushButton *b_select = nullptr, *b_save = nullptr, *b_exit = nullptr;
    QAction *a_expression = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void highlighted();

    Tdm_form &dm_;
    const ProjectContext &context_;
    Chooser &chooser_;
    OpenSheet openSheet_;
    QString fileName_;
    CssSheetText sheet_;
    QString previewPage_;
};

} // namespace kv
