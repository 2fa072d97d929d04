// Four property dialogs of the inspector, one long-lived instance each:
// "Define Caption" (Tf_caption), "List of Items" (Tf_listbox), "List of
// values" (Tf_tstrings) and "Tabsheet selection" (Tf_scelta_tabsheet).
// Callers preset the edits, run the dialog modally and read the edits when
// it closed with OK; run() gives std::nullopt for Cancel. PropertyDialogs
// holds the four and is what WorkbenchServices shows.
#pragma once

#include "designer_model/designer_services.h"

#include <QDialog>
#include <QPointer>

#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace kv {
class Chooser;
class Tdm_form;
}

namespace kv::design {

// "Define Caption": the caption and expression edits, and beneath them the
// return text of the expression whose number is in the expression edit.
// F5 chooses an expression; Enter is OK, Esc Cancel.
class Tf_caption : public QDialog {
    Q_OBJECT
public:
    Tf_caption(const Tdm_form &dm, Chooser *chooser, QWidget *parent = nullptr);

    QLineEdit *Edit1() const { return captionEdit; }      // "Caption"
    QLineEdit *Edit2() const { return expressionEdit; }   // "Expression"
    QLabel *returnText() const { return ret; }
    QPushButton *okButton() const { return ok; }

    std::optional<CaptionAnswer> run(const QString &caption, const QString &expression,
                                     bool allowExpression);
    void Zoom();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    const Tdm_form &dm;
    Chooser *chooser;
    QLineEdit *captionEdit, *expressionEdit;
    QLabel *expressionLabel, *ret;
    QPushButton *ok, *cancel;
    bool withExpression = true;
    bool caretPending = false;
    void showReturn();
    void caretToEnd();
};

// "List of Items": the view list's edits, the expression, and its own grid
// of pairs ("Value", "Text") in the developer's order, always ending in a
// blank row. F5 zooms by the focused edit (double click on "Expression"),
// F4 adds a row, F3 deletes the current one; Esc in the grid moves to
// "&Cancel". OK refuses what cannot be written and stays open.
class Tf_listbox : public QDialog {
    Q_OBJECT
public:
    Tf_listbox(const Tdm_form &dm, Chooser *chooser, DesignerServices *services,
               QWidget *parent = nullptr);

    QLineEdit *ViewName() const { return view; }
    QLineEdit *KeyField() const { return key; }
    QLineEdit *TextField() const { return text; }
    QLineEdit *Expression() const { return exp; }
    QTableWidget *grid() const { return table; }
    QPushButton *okButton() const { return ok; }
    QPushButton *cancelButton() const { return cancel; }

    std::optional<ListItemsAnswer> run(const ListItemsRequest &request);
    // The edits and rows as they stand.
    ListItems items() const;
    void Zoom();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    const Tdm_form &dm;
    Chooser *chooser;
    DesignerServices *services;
    QLineEdit *view, *key, *text, *exp;
    QTableWidget *table;
    QPushButton *ok, *cancel;
    void setRows(const std::vector<ListPair> &pairs);
    void keepBlankRow();
    void okClick();
    QString program() const;
};

// "List of values": a memo of one line per value; "&Ok" closes with OK.
class Tf_tstrings : public QDialog {
    Q_OBJECT
public:
    explicit Tf_tstrings(QWidget *parent = nullptr);
    QPlainTextEdit *Memo1() const { return memo; }
    QPushButton *okButton() const { return ok; }
    std::optional<QStringList> run(const QStringList &lines, const QString &caption);

private:
    QPlainTextEdit *memo;
    QPushButton *ok;
};

// "Tabsheet selection": the page names; Enter and "&Select" are OK, Esc Cancel.
class Tf_scelta_tabsheet : public QDialog {
    Q_OBJECT
public:
    explicit Tf_scelta_tabsheet(QWidget *parent = nullptr);
    QListWidget *list() const { return pages; }
    QPushButton *selectButton() const { return select; }
    std::optional<int> run(const QStringList &names, int selected);

private:
    QListWidget *pages;
    QPushButton *select;
};

class PropertyDialogs {
public:
    // services answers "View select" for "List of Items".
    PropertyDialogs(const Tdm_form &dm, Chooser *chooser, DesignerServices *services,
                    QWidget *parent = nullptr);
    ~PropertyDialogs();
    PropertyDialogs(const PropertyDialogs &) = delete;
    PropertyDialogs &operator=(const PropertyDialogs &) = delete;

    QPointer<Tf_caption> f_caption;
    QPointer<Tf_listbox> f_listbox;
    QPointer<Tf_tstrings> f_tstrings;
    QPointer<Tf_scelta_tabsheet> f_scelta_tabsheet;
};

} // namespace kv::design
