/*
 * Builds the settings dialog and the about box in code. The settings dialog refills its controls
 * from the project's ini file on each show event, and saving writes them back inside one batch,
 * updates the git mode in the shared ProjectState and closes the dialog. One table of statement
 * colours drives the creation, loading, resetting and saving of the colour boxes, so a new kind of
 * statement needs an entry there and nothing else in this code. Small converters translate between
 * what a control shows and the text the file stores. The about box works out its version line
 * again on each show.
 */
#include "workbench/settings_dialog.h"

#include "workbench/colour_box.h"
#include "workbench/colour_text.h"
#include "workbench/config_file.h"
#include "workbench/frame_widgets.h"
#include "workbench/main_window.h"
#include "workbench/project_state.h"

#include "platform/file_util.h"
#include "platform/ini_file.h"
#include "platform/prompter.h"
#include "platform/text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <exception>

namespace kv {

// Each name serves as the object name of the box, its key in the boxes hash and its key in the ini
// section, so it has to be unique, and renaming one leaves the stored colour behind. The default
// has to be a text colourFromText() can read, because setDefaultColours() dereferences the result.
// The list is built on the first call and stays alive until the program ends, so handing out a
// reference is fine.
const QVector<StatementColourDef> &statementColourDefs()
{
    // Captions are Latin-1 bytes ("Set men\xF9").
    static const QVector<StatementColourDef> defs = {
        {"cl_box_call", "Call program", "clBlack"},
        {"cl_box_goto", "Go to program", "clBlack"},
        {"cl_box_close", "Close program", "clBlack"},
        {"cl_box_exeact", "Execute action", "clTeal"},
        {"cl_box_exescr", "Execute script", "clTeal"},
        {"cl_box_update", "Update", "clBlue"},
        {"cl_box_ret", "Return parameter", "clBlue"},
        {"cl_box_setmenu", "Set men\xF9", "clBlue"},
        {"cl_box_msg", "Message", "clGray"},
        {"cl_box_io", "I/O", "clMaroon"},
        {"cl_box_print", "Print", "clMaroon"},
        {"cl_box_rec", "Recordset", "clRed"},
        {"cl_box_rem", "Remark", "clSilver"},
        {"cl_box_dbg", "Debugger", "clGreen"},
    };
    return defs;
}

// The cases follow the order of the items in e_brackets: 1 is "Open bracket only", 2 is "Both".
// Any other index, including the -1 of a combo box without a selection, gives "N".
QString bracketsValue(int index)
{
    switch (index) {
    case 1: return QStringLiteral("O");
    case 2: return QStringLiteral("B");
    default: return QStringLiteral("N");
    }
}

// The inverse of bracketsValue(): "B" gives 2, and bracketsValue(2) gives "B" again. The
// comparison is case-sensitive, and an unknown text gives 0, so the next save replaces it with
// "N".
int bracketsIndex(const QString &value)
{
    if (value == QLatin1String("O"))
        return 1;
    if (value == QLatin1String("B"))
        return 2;
    return 0;
}

QString normaliseTempDirEntry(const QString &typed)
{
    // Trimming comes before the test for empty, so an entry of blanks stays empty instead of
    // turning into "/", the root folder. "/var/work" becomes "/var/work/", and a second pass
    // changes nothing more.
    QString t = trimBlanks(typed);
    if (!t.isEmpty() && !t.endsWith(QLatin1Char('/')))
        t += QLatin1Char('/');
    return t;
}

namespace {

// The edit and the button come back through references to pointers, so the caller's members are
// set by this call and can be connected only after it. Both widgets are children of the row and
// the row is a child of parent, so Qt deletes them together with the dialog.
QWidget *pathRow(QWidget *parent, QLineEdit *&edit, QPushButton *&button, const char *name,
                 const char *buttonName)
{
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    // Without the zero margins the field would sit indented against the plain fields of the same
    // form.
    h->setContentsMargins(0, 0, 0, 0);
    edit = new QLineEdit(row);
    edit->setObjectName(QString::fromLatin1(name));
    button = new QPushButton(QStringLiteral("..."), row);
    button->setObjectName(QString::fromLatin1(buttonName));
    button->setFixedWidth(32);
    h->addWidget(edit, 1);
    h->addWidget(button);
    return row;
}

QLabel *note(QWidget *parent, const QString &text)
{
    auto *l = new QLabel(text, parent);
    // Wrapping lets the long sentences break over several lines instead of forcing the dialog
    // wide.
    l->setWordWrap(true);
    QFont f = l->font();
    f.setItalic(true);
    l->setFont(f);
    return l;
}

} // namespace

// Only builds and connects the controls; nothing is read from the ini file until carica_ini()
// runs. The project state is held by reference and has to outlive the dialog.
Tf_config::Tf_config(ProjectState &st, QWidget *parent) : QDialog(parent), state(st)
{
    setObjectName(QStringLiteral("f_config"));
    setWindowTitle(QStringLiteral("Settings"));
    auto *vl = new QVBoxLayout(this);

    auto *top = new QFormLayout;
    e_iniFile = new QLineEdit(this);
    e_iniFile->setObjectName(QStringLiteral("e_iniFile"));
    e_iniFile->setReadOnly(true);
    top->addRow(QStringLiteral("Settings from file:"), e_iniFile);
    vl->addLayout(top);

    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("PageControl1"));
    vl->addWidget(pages, 1);

    // General
    auto *general = new QWidget(pages);
    general->setObjectName(QStringLiteral("ts_general"));
    auto *gv = new QVBoxLayout(general);
    auto *gf = new QFormLayout;
    e_def_user = new QLineEdit(general);
    e_def_user->setObjectName(QStringLiteral("e_def_user"));
    gf->addRow(QStringLiteral("Default developer:"), e_def_user);
    gf->addRow(QStringLiteral("Design report executable:"),
               pathRow(general, e_reppath, b_reppath, "e_reppath", "b_reppath"));
    gf->addRow(QStringLiteral("Kelvo runtime:"),
               pathRow(general, e_kvrntpath, b_kvrntpath, "e_kvrntpath", "b_kvrntpath"));
    gf->addRow(QStringLiteral("Temporary folder:"),
               pathRow(general, e_temppath, b_temppath, "e_temppath", "b_temppath"));
    e_layer = new QComboBox(general);
    e_layer->setObjectName(QStringLiteral("e_layer"));
    // The index of the item is the number stored in the file, so the order must stay as it is and
    // new items belong at the end.
    e_layer->addItems({QStringLiteral("Application core"), QStringLiteral("Overriding layer")});
    l_layer = new QLabel(QStringLiteral("Development layer:"), general);
    gf->addRow(l_layer, e_layer);
    // The label is hidden along with the combo box, or it would stand alone in the form. The
    // hidden box still takes part in loading and saving: a stored 1 selects index 1 and is written
    // back as 1.
    l_layer->hide();
    e_layer->hide();
    auto *vcs = new QWidget(general);
    auto *vh = new QHBoxLayout(vcs);
    vh->setContentsMargins(0, 0, 0, 0);
    // Two check boxes rather than radio buttons: each has its own entry in the file and both can
    // be ticked at once.
    e_cvs = new QCheckBox(QStringLiteral("Other CVS"), vcs);
    e_cvs->setObjectName(QStringLiteral("e_cvs"));
    e_git = new QCheckBox(QStringLiteral("Git"), vcs);
    e_git->setObjectName(QStringLiteral("e_git"));
    vh->addWidget(e_cvs);
    vh->addWidget(e_git);
    vh->addStretch(1);
    gf->addRow(QStringLiteral("Integrate local versioning system:"), vcs);
    gv->addLayout(gf);
    gv->addWidget(note(general, QStringLiteral(
        "Git: every check-in is committed when a \".git\" folder is found in the application root.")));
    gv->addWidget(note(general, QStringLiteral(
        "Other CVS: the scripts \"check-in.bat\" and \"check-out.bat\" must be provided in the program's folder.")));
    gv->addWidget(note(general, QStringLiteral(
        "The git command must be available to the command prompt.")));
    gv->addStretch(1);
    pages->addTab(general, QStringLiteral("General"));

    // Actions
    auto *actions = new QWidget(pages);
    actions->setObjectName(QStringLiteral("ts_actions"));
    auto *av = new QVBoxLayout(actions);
    auto *group = new QGroupBox(QStringLiteral("Operator colors"), actions);
    group->setObjectName(QStringLiteral("gb_colors"));
    auto *grid = new QGridLayout(group);
    int row = 0;
    for (const StatementColourDef &d : statementColourDefs()) {
        auto *box = new ColourBox(group);
        box->setObjectName(QString::fromLatin1(d.name));
        // Seven boxes go below each other, then the next pair of columns starts, with the caption
        // left of its box. Entry 9 ("I/O") gets r = 9 % 7 = 2 and c = (9 / 7) * 2 = 2, so its
        // caption is in column 2 and its box in column 3.
        const int r = row % 7, c = (row / 7) * 2;
        grid->addWidget(new QLabel(QString::fromLatin1(d.caption), group), r, c);
        grid->addWidget(box, r, c + 1);
        // The hash only finds the boxes again; the group box owns them.
        boxes.insert(box->objectName(), box);
        ++row;
    }
    av->addWidget(group);
    b_default = new QPushButton(QStringLiteral("&Default"), actions);
    b_default->setObjectName(QStringLiteral("b_default"));
    auto *dh = new QHBoxLayout;
    dh->addStretch(1);
    dh->addWidget(b_default);
    av->addLayout(dh);
    av->addStretch(1);
    pages->addTab(actions, QStringLiteral("Actions"));

    // Expressions Editor
    auto *editor = new QWidget(pages);
    editor->setObjectName(QStringLiteral("ts_editor"));
    auto *ef = new QFormLayout(editor);
    e_brackets = new QComboBox(editor);
    e_brackets->setObjectName(QStringLiteral("e_brackets"));
    // The order has to match bracketsValue() and bracketsIndex(), which work with the bare index.
    e_brackets->addItems({QStringLiteral("None"), QStringLiteral("Open bracket only"),
                          QStringLiteral("Both (open and close)")});
    ef->addRow(QStringLiteral("Functions proposal insert brackets:"), e_brackets);
    pages->addTab(editor, QStringLiteral("Expressions Editor"));

    auto *bh = new QHBoxLayout;
    bh->addStretch(1);
    b_save = new QPushButton(QStringLiteral("&Save"), this);
    b_save->setObjectName(QStringLiteral("b_save"));
    // As the default button it is the one Enter presses in the dialog.
    b_save->setDefault(true);
    b_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    b_cancel->setObjectName(QStringLiteral("b_cancel"));
    bh->addWidget(b_save);
    bh->addWidget(b_cancel);
    vl->addLayout(bh);

    connect(b_default, &QPushButton::clicked, this, &Tf_config::setDefaultColours);
    // The result can be dropped here, because save() closes the dialog itself when it succeeds and
    // leaves it open when it fails.
    connect(b_save, &QPushButton::clicked, this, [this] { save(); });
    connect(b_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(b_reppath, &QPushButton::clicked, this, [this] { chooseFile(e_reppath); });
    connect(b_kvrntpath, &QPushButton::clicked, this, [this] { chooseFile(e_kvrntpath); });
    connect(b_temppath, &QPushButton::clicked, this, [this] { chooseFolder(e_temppath); });

    // Gives the boxes their colours from the start, so statementColour() has sensible answers even
    // when no ini file has been read.
    setDefaultColours();
}

// An unknown name gives null, the default value of a pointer in QHash::value().
ColourBox *Tf_config::colourBox(const QString &name) const { return boxes.value(name); }

// Reads the box and not the file, so it gives the colour the dialog holds at this moment; the
// stored colours get there through carica_ini().
QColor Tf_config::statementColour(const QString &name) const
{
    const ColourBox *b = boxes.value(name);
    return b ? b->colour() : QColor(Qt::black);
}

QStringList Tf_config::colourBoxNames() const
{
    QStringList l;
    // Going through the table keeps its order; the keys of a QHash come in no defined order.
    for (const StatementColourDef &d : statementColourDefs())
        l << QString::fromLatin1(d.name);
    return l;
}

void Tf_config::showEvent(QShowEvent *e)
{
    // Loading on each show drops what was typed before a Cancel, since Cancel only hides the
    // dialog. It runs before the base class handler, so the controls are filled by the time that
    // one is called.
    carica_ini();
    e_iniFile->setText(state.ini_file ? QFileInfo(state.ini_file->fileName()).absoluteFilePath() : QString());
    QDialog::showEvent(e);
}

void Tf_config::carica_ini()
{
    // Without an ini file the controls keep what they hold, which for the colours may be the
    // defaults set by the constructor.
    if (!state.ini_file)
        return;
    const IniFile &ini = *state.ini_file;
    const QString env = QString::fromLatin1(cfg::kEnv);
    e_def_user->setText(ini.readString(env, QString::fromLatin1(cfg::kDefaultUser),
                                       QString::fromLatin1(kDefaultDeveloper)));
    e_reppath->setText(ini.readString(env, QString::fromLatin1(cfg::kDesignReport)));
    e_kvrntpath->setText(ini.readString(env, QString::fromLatin1(cfg::kKvrnt)));
    const int layer = ini.readInteger(env, QString::fromLatin1(cfg::kLayer), 0);
    // A number outside the list, such as 5 or -1, falls back to 0. Passed on as it is, it would
    // leave the combo box without a selection, and the next save would store -1.
    e_layer->setCurrentIndex(layer >= 0 && layer < e_layer->count() ? layer : 0);
    e_temppath->setText(ini.readString(env, QString::fromLatin1(cfg::kTempDir)));
    e_cvs->setChecked(ini.readBool(env, QString::fromLatin1(cfg::kCvsVersioning), false));
    e_git->setChecked(ini.readBool(env, QString::fromLatin1(cfg::kGit), false));
    e_brackets->setCurrentIndex(bracketsIndex(
        ini.readString(QString::fromLatin1(cfg::kEditor), QString::fromLatin1(cfg::kBrackets),
                       QStringLiteral("N"))));

    const QString section = QString::fromLatin1(cfg::kOperatorsColor);
    // Collects the unreadable entries so that one message after the loop names them all, instead
    // of one message per box.
    QStringList bad;
    for (const StatementColourDef &d : statementColourDefs()) {
        const QString name = QString::fromLatin1(d.name);
        // A missing key reads as black and not as the table's default colour, which only
        // setDefaultColours() applies.
        const QString text = ini.readString(section, name, QStringLiteral("clBlack"));
        const std::optional<QColor> c = colourFromText(text);
        // The lookup can't give null here, because the constructor made a box for each entry of
        // the same table.
        boxes.value(name)->setColour(c ? *c : QColor(Qt::black));
        if (!c)
            bad << QStringLiteral("%1=%2").arg(name, text);
    }
    // An unreadable colour is shown as black rather than stopping the load.
    if (!bad.isEmpty())
        prompter().error(QStringLiteral("Not a valid colour in [%1] (black is used):\n%2")
                             .arg(section, bad.join(QLatin1Char('\n'))));
}

bool Tf_config::save()
{
    if (!state.ini_file)
        return false;
    IniFile &ini = *state.ini_file;
    const QString env = QString::fromLatin1(cfg::kEnv);
    // An exception from any write skips the commit and the accept() below, so the dialog stays
    // open with the typed values and the user can try again. The batch is declared inside the
    // block and is therefore already destroyed when the message appears.
    try {
        IniFile::Batch batch(ini);
        ini.writeString(env, QString::fromLatin1(cfg::kDefaultUser), e_def_user->text());
        ini.writeString(env, QString::fromLatin1(cfg::kKvrnt), e_kvrntpath->text());
        ini.writeInteger(env, QString::fromLatin1(cfg::kLayer), e_layer->currentIndex());
        ini.writeString(env, QString::fromLatin1(cfg::kDesignReport), e_reppath->text());
        ini.writeBool(env, QString::fromLatin1(cfg::kCvsVersioning), e_cvs->isChecked());
        // The file gets the tick as it stands, while the running git mode also depends on the
        // folder: a ticked box without a ".git" folder stores true but leaves git_mode false. The
        // mode changes with this save and does not wait for the project to be opened again.
        ini.writeBool(env, QString::fromLatin1(cfg::kGit), e_git->isChecked());
        // Git mode needs an open project whose home folder is a git work tree.
        state.git_mode = e_git->isChecked() && !state.home_dir.isEmpty()
                        && QFileInfo(joinPath(state.home_dir, QStringLiteral(".git"))).isDir();
        ini.writeString(QString::fromLatin1(cfg::kEditor), QString::fromLatin1(cfg::kBrackets),
                        bracketsValue(e_brackets->currentIndex()));
        // The main window keeps its temporary folder until the next start.
        e_temppath->setText(normaliseTempDirEntry(e_temppath->text()));
        // Stores the text after it went back into the field, so field and file agree: "/var/work"
        // is shown and written as "/var/work/".
        ini.writeString(env, QString::fromLatin1(cfg::kTempDir), e_temppath->text());
        const QString section = QString::fromLatin1(cfg::kOperatorsColor);
        for (const StatementColourDef &d : statementColourDefs()) {
            const QString name = QString::fromLatin1(d.name);
            // The text written here is what carica_ini() hands to colourFromText() at the next
            // load, so the two conversions have to understand each other.
            ini.writeString(section, name, colourToText(boxes.value(name)->colour()));
        }
        // Has to stay the last step of the block, after all the writes it covers.
        batch.commit();
    } catch (const std::exception &e) {
        prompter().error(QString::fromUtf8(e.what()));
        return false;
    }
    accept();
    return true;
}

void Tf_config::setDefaultColours()
{
    // Changes the boxes only; the file keeps its colours until save() runs.
    for (const StatementColourDef &d : statementColourDefs())
        boxes.value(QString::fromLatin1(d.name))->setColour(*colourFromText(QString::fromLatin1(d.defaultColour)));
}

void Tf_config::chooseFile(QLineEdit *edit)
{
    // Opens the file dialog in the folder of the current entry: "/opt/tools/report" starts in
    // "/opt/tools". With an empty entry the start folder is left to Qt.
    const QString start = edit->text().isEmpty() ? QString() : QFileInfo(edit->text()).absolutePath();
    const QString f = QFileDialog::getOpenFileName(this, QString(), start);
    // Cancelling the file dialog gives an empty string, and the old entry then stays.
    if (!f.isEmpty())
        edit->setText(f);
}

void Tf_config::chooseFolder(QLineEdit *edit)
{
    // The chosen folder normally comes without a closing slash; save() adds it through
    // normaliseTempDirEntry().
    const QString f = QFileDialog::getExistingDirectory(this, QString(), edit->text());
    if (!f.isEmpty())
        edit->setText(f);
}

// --- about box ------------------------------------------------------------------

QString aboutVersionLine(const QString &toolVersion, const QDate &exeDate)
{
    // No blank follows the colon. An invalid date turns into an empty string, so a version X would
    // then read "Version:X ()".
    return QStringLiteral("Version:") + toolVersion + QStringLiteral(" (")
           + exeDate.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char(')');
}

// The version label stays empty until refresh() fills it. The window is held by reference and has
// to outlive the box, while the path is copied.
TAboutBox::TAboutBox(Tf_work &work, const QString &exePath, QWidget *parent)
    : QDialog(parent), work(work), exePath(exePath)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About Kelvo Modrin"));
    auto *vl = new QVBoxLayout(this);
    auto *h = new QHBoxLayout;
    picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("ProgramIcon"));
    picture->setPixmap(programPicture(96));
    h->addWidget(picture);
    auto *text = new QVBoxLayout;
    auto *product = new QLabel(QStringLiteral("Kelvo Modrin"), this);
    product->setObjectName(QStringLiteral("ProductName"));
    QFont f = product->font();
    f.setBold(true);
    // Scales the dialog's own font size instead of fixing one: 10 points become 14.
    f.setPointSizeF(f.pointSizeF() * 1.4);
    product->setFont(f);
    text->addWidget(product);
    version = new QLabel(this);
    version->setObjectName(QStringLiteral("Version"));
    text->addWidget(version);
    text->addStretch(1);
    h->addLayout(text, 1);
    vl->addLayout(h);
    auto *bh = new QHBoxLayout;
    bh->addStretch(1);
    b_ok = new QPushButton(QStringLiteral("OK"), this);
    b_ok->setObjectName(QStringLiteral("OKButton"));
    b_ok->setDefault(true);
    bh->addWidget(b_ok);
    bh->addStretch(1);
    vl->addLayout(bh);
    connect(b_ok, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutBox::refresh()
{
    // The file's date is read again on each call; for a path that doesn't exist it is invalid and
    // the parentheses stay empty.
    version->setText(aboutVersionLine(work.tool_version(), QFileInfo(exePath).lastModified().date()));
}

void TAboutBox::showEvent(QShowEvent *e)
{
    // Fills the label before the base class handles the event, so the box doesn't appear with an
    // empty version.
    refresh();
    QDialog::showEvent(e);
}

} // namespace kv
