// Settings: shows and edits the configuration file. Its colour boxes are
// also where the operations editor takes the colour of each statement kind.
#pragma once

#include <QColor>
#include <QDialog>
#include <QHash>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace kv {

class ColourBox;
class Tf_work;
struct ProjectState;

// One colour box of the "Actions" page: its name (the key in
// [Operators_color]), caption, and the colour "&Default" gives it.
struct StatementColourDef {
    const char *name;
    const char *caption;
    const char *defaultColour;   // colour text
};
const QVector<StatementColourDef> &statementColourDefs();

// The [Editor] brackets value for an item of e_brackets and back.
QString bracketsValue(int index);
int bracketsIndex(const QString &value);

// A temporary folder as typed, made ready to store: trimmed, and ending in
// "/" when it is not empty.
QString normaliseTempDirEntry(const QString &typed);

class Tf_config : public QDialog {
    Q_OBJECT
public:
    explicit Tf_config(ProjectState &state, QWidget *parent = nullptr);

    QLineEdit *e_iniFile = nullptr;
    QTabWidget *pages = nullptr;
    QLineEdit *e_def_user = nullptr;
    QLineEdit *e_reppath = nullptr;
    QLineEdit *e_kvrntpath = nullptr;
    QLineEdit *e_temppath = nullptr;
    QPushButton *b_reppath = nullptr, *b_kvrntpath = nullptr, *b_temppath = nullptr;
    QLabel *l_layer = nullptr;
    QComboBox *e_layer = nullptr;      // hidden
    QCheckBox *e_cvs = nullptr;
    QCheckBox *e_git = nullptr;
    QComboBox *e_brackets = nullptr;
    QPushButton *b_default = nullptr;
    QPushButton *b_save = nullptr;
    QPushButton *b_cancel = nullptr;

    // The colour box of a statement kind, by its name ("cl_box_call"...).
    ColourBox *colourBox(const QString &name) const;
    // Its current colour (black for an unknown name).
    QColor statementColour(const QString &name) const;
    QStringList colourBoxNames() const;

    // carica_ini: fills the controls from the configuration file.
    void carica_ini();
    // "&Save": writes the controls and closes with OK. False when the file
    // could not be written (the error has been shown; the dialog stays).
    bool save();
    // "&Default": resets the colour boxes (written only by "&Save").
    void setDefaultColours();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void chooseFile(QLineEdit *edit);
    void chooseFolder(QLineEdit *edit);

    ProjectState &state;
    QHash<QString, ColourBox *> boxes;
};

// The about box: the program's picture and its version.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(Tf_work &work, const QString &exePath, QWidget *parent = nullptr);
    QLabel *picture = nullptr;
    QLabel *version = nullptr;
    QPushButton *b_ok = nullptr;
    // "Version:" + tool_version + " (" + the executable's date yyyymmdd + ")".
    void refresh();
protected:
    void showEvent(QShowEvent *e) override;
private:
    Tf_work &work;
    QString exePath;
};

// The version line for a tool version and the executable's modification date.
QString aboutVersionLine(const QString &toolVersion, const QDate &exeDate);

} // namespace kv
