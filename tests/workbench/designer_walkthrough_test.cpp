// The form designer used end to end as a developer would, on a copy of the
// demo as supervisor: customers loaded, "&Design", one control of every
// palette class placed (on the stage, into a grid, into a multipage page and
// a flowbox panel, a map area on an image), every inspector row of every
// placed control walked (typed values, drop-down choices, "..." answered
// through the workbench's own dialogs, once with Cancel), the pop-up menu's
// commands, then "&Save and publish program". The written scripts pass
// php -l, read back into the rows the designer saved, and a second visit
// writes the same bytes. The program the developer does not hold takes none
// of it.
#include "project_fixture.h"

#include "designer/areaform.h"
#include "designer/design_surface.h"
#include "designer/designer_menu.h"
#include "designer/inspector.h"
#include "designer/option_dialogs.h"
#include "designer/palette.h"
#include "designer/property_dialogs.h"
#include "designer/workbench_services.h"
#include "designer_model/control_kinds.h"
#include "designer_model/inspector_model.h"
#include "designer_model/palette_model.h"
#include "designer_model/property_editors.h"
#include "repository/program/program_script.h"
#include "repository/seams/scripted_chooser.h"
#include "repository/text/script_text.h"
#include "tools/css_dialog.h"
#include "workbench/list_dialogs.h"
#include "workbench/workbench.h"

#include "../designer/mouse_helper.h"
#include "support/modal_answerer.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <map>
#include <set>

using namespace kv;
using namespace kv::design;
using namespace kvtest;

namespace {

QString demoDir() { return QDir::cleanPath(QStringLiteral(KV_FIXTURES "/../../demo")); }

// A text with what PHP's double quotes and the script's separators make
// special: quotes, a dollar, a backslash, a section sign, a comma.
QString trickyText()
{
    return QStringLiteral("Say \"hi\", $x \\ ") + QChar(0xA7) + QStringLiteral(" 'end'");
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The rows of a table keyed by the columns named, the tab order set to 0.
using KeyedRows = std::map<QString, QStringList>;
KeyedRows keyed(const Table &t, const std::vector<QVariantList> &rows, const QStringList &keys)
{
    KeyedRows out;
    const int tab = t.columnIndex(QStringLiteral("taborder"));
    for (const QVariantList &r : rows) {
        QString key;
        for (const QString &k : keys)
            key += r.at(t.columnIndex(k)).toString() + QLatin1Char('|');
        QStringList values;
        for (int c = 0; c < r.size(); ++c)
            values << (c == tab ? QString() : r.at(c).toString());
        out[key] = values;
    }
    return out;
}

std::vector<QVariantList> storedRows(const Table &t)
{
    std::vector<QVariantList> rows;
    for (int r : t.allRowsInOrder())
        rows.push_back(t.storedValues(r));
    return rows;
}

class DesignerWalkthrough : public ProjectFixture {
protected:
    QString home;
    QString picture;
    ScriptedChooser chooser;
    Tf_areaform *designer = nullptr;
    QStringList dialogs;      // the titles of the modal dialogs answered
    QStringList unexpected;   // modal widgets no step expected
    QStringList lost;         // typed or chosen values that did not stay

    // The demo copied with a picture and a style sheet, opened as
    // supervisor, program loaded and "&Design" pressed.
    void design(const QString &program)
    {
        if (home.isEmpty()) {
            home = root.path() + QStringLiteral("/demo/");
            copyFolder(demoDir(), home);
            QFile::remove(home + QStringLiteral("make_demo.py"));
            QDir().mkpath(home + QStringLiteral("htdocs/img"));
            picture = home + QStringLiteral("htdocs/img/logo.png");
            QImage img(48, 32, QImage::Format_RGB32);
            img.fill(Qt::darkBlue);
            ASSERT_TRUE(img.save(picture));
            QDir().mkpath(home + QStringLiteral("htdocs/css"));
            writeFile(home + QStringLiteral("htdocs/css/default.css"), ".big { color: red; }\r\n.small { color: blue; }\r\n");
            start();
            work().e_user()->setText(QStringLiteral("supervisor"));
            openThroughRecentPage(home + QStringLiteral("htdocs/demo.php"));
            ASSERT_EQ(state().project_name, QStringLiteral("demo"));
        }
        if (QTreeWidgetItem *node = programNode(program)) {
            zoomOn(node);
        } else {
            // A program not checked out: chosen from the program list.
            ASSERT_TRUE(dm().elenco_prg->locate({QStringLiteral("nome")}, {program}));
            work().run(Command::select_program);
        }
        ASSERT_TRUE(prompts.log.empty()) << prompts.texts().join('|').toStdString();
        ASSERT_NO_FATAL_FAILURE(designFromFormsPage(designer));
        // The chooser seam scripted, the dialogs the workbench's own.
        designer->setServices(&chooser, &wb->designerServices());
        // The developer works in the designer's window.
        QApplication::setActiveWindow(designer);
        ASSERT_TRUE(QTest::qWaitForWindowActive(designer));
    }

    DesignSurface *surface() const { return designer->surface(); }
    InspectorController *inspector() const { return designer->inspector(); }
    FormDesign *form() const { return designer->document()->form(QStringLiteral("customers_main")); }
    DesignStage *stage() const { return surface()->stageOf(QStringLiteral("customers_main")); }

    QToolButton *paletteButton(Kind kind) const
    {
        for (size_t i = 0; i < paletteButtons().size(); ++i)
            if (paletteButtons()[i].kind == kind)
                return designer->paletteWindow()->classButtons()[i];
        return nullptr;
    }

    // Answers the dialog up: OK with a value, or Cancel.
    void answer(QWidget *w, bool ok)
    {
        dialogs << QString::fromLatin1(w->metaObject()->className());
        auto *dialog = qobject_cast<QDialog *>(w);
        if (qobject_cast<QMessageBox *>(w) || !dialog) {
            unexpected << w->windowTitle() + QStringLiteral(": ") +
                              (qobject_cast<QMessageBox *>(w) ? qobject_cast<QMessageBox *>(w)->text() : QString());
            if (dialog)
                dialog->reject();
            else
                w->close();
            return;
        }
        if (!ok) {
            dialog->reject();
            return;
        }
        if (auto *d = qobject_cast<Tf_sceltaview *>(w)) {
            const auto found = d->list->findItems(QStringLiteral("customers"), Qt::MatchExactly, 0);
            if (found.isEmpty()) {
                unexpected << QStringLiteral("View select without customers");
                d->reject();
                return;
            }
            d->list->setCurrentItem(found.first());
            d->b_select->click();
        } else if (auto *d = qobject_cast<QFileDialog *>(w)) {
            // Typed into the file name edit and "Open", as the developer does.
            auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!name) {
                unexpected << QStringLiteral("picture dialog without a file name edit");
                d->reject();
                return;
            }
            name->setText(QFileInfo(picture).fileName());
            static_cast<QDialog *>(d)->accept();
        } else if (auto *d = qobject_cast<Tf_scelta_css *>(w)) {
            const auto found = d->ListView1->findItems(QStringLiteral("big"), Qt::MatchExactly, 0);
            if (found.isEmpty()) {
                unexpected << QStringLiteral("CSS selection without big");
                d->reject();
                return;
            }
            d->ListView1->setCurrentItem(found.first());
            d->b_select->click();
        } else if (auto *d = qobject_cast<Tf_caption *>(w)) {
            d->Edit1()->setText(trickyText());
            d->Edit2()->clear();
            d->okButton()->click();
        } else if (auto *d = qobject_cast<Tf_tstrings *>(w)) {
            d->Memo1()->setPlainText(QStringLiteral("Page1\nPage2"));
            d->okButton()->click();
        } else if (auto *d = qobject_cast<Tf_scelta_tabsheet *>(w)) {
            d->list()->setCurrentRow(d->list()->count() - 1);
            d->selectButton()->click();
        } else if (auto *d = qobject_cast<Tf_listbox *>(w)) {
            d->ViewName()->setText(QStringLiteral("customers"));
            d->KeyField()->setText(QStringLiteral("id"));
            d->TextField()->setText(QStringLiteral("name"));
            d->Expression()->clear();
            d->okButton()->click();
        } else if (auto *d = qobject_cast<Tf_tabdef *>(w)) {
            d->e_title->setText(QStringLiteral("Amount"));
            d->b_ok->click();
        } else if (auto *d = qobject_cast<Tf_grid_options *>(w)) {
            if (!d->c_override->isChecked())
                d->c_override->click();
            d->c_flags[1]->setChecked(true);
            d->b_ok->click();
        } else if (auto *d = qobject_cast<Tf_dbnavigator *>(w)) {
            d->b_ok->click();
        } else {
            unexpected << QStringLiteral("unknown dialog ") + w->windowTitle();
            dialog->reject();
        }
    }

    // Runs a step with the next modal dialog answered; the number of
    // dialogs answered.
    int withDialog(const std::function<void()> &step, bool ok = true)
    {
        ModalAnswerer a([this, ok](QWidget *w) { answer(w, ok); });
        step();
        QApplication::processEvents();
        return a.answered;
    }

    // A palette class placed by a click (or a drag to the second point).
    ControlNode *place(Kind kind, QPoint at, QPoint to = QPoint())
    {
        QTest::mouseClick(paletteButton(kind), Qt::LeftButton);
        withDialog([&] {
            if (to.isNull())
                click(stage(), at);
            else
                drag(stage(), at, to);
        });
        const auto &sel = surface()->selection();
        EXPECT_EQ(sel.size(), 1u) << kindDef(kind).className;
        EXPECT_EQ(QApplication::activeWindow(), designer) << kindDef(kind).className;
        return sel.empty() ? nullptr : sel.front();
    }

    int rowOf(const QString &property) const
    {
        for (int r = 1; r < inspector()->grid()->rowCount(); ++r)
            if (inspector()->grid()->propertyAt(r) == property)
                return r;
        return -1;
    }

    // Clicks the caption cell of a property's row: the editor opens on it.
    bool openRow(const QString &property)
    {
        const int row = rowOf(property);
        if (row < 0)
            return false;
        PropertyGrid *g = inspector()->grid();
        g->scrollToItem(g->item(row, 1));
        const QRect cell = g->visualRect(g->model()->index(row, 1));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
        return inspector()->currentProperty() == property;
    }

    // The value typed into a typed row of the selected control.
    QString typedValue(const ControlNode *n, const QString &property) const
    {
        if (property == QLatin1String("Name"))
            return n->name + QStringLiteral("_w");
        if (property == QLatin1String("Left") || property == QLatin1String("Top"))
            return QString::number((property == QLatin1String("Left") ? n->left : n->top) + 1);
        if (property == QLatin1String("Width") || property == QLatin1String("Height"))
            return QString::number((property == QLatin1String("Width") ? n->width : n->height) + 2);
        if (property == QLatin1String("TabOrder"))
            return QStringLiteral("0");
        if (propertyType(n->kind, property) == PropType::Integer)
            return QStringLiteral("2");
        return trickyText();
    }

    // What a "..." row holds after its editor was answered with OK; null
    // where the answer is not one value.
    static QString answered(const ControlNode *n, const QString &p)
    {
        switch (propertyEditorFor(p)) {
        case PropertyEditor::Field: return QStringLiteral("name");
        case PropertyEditor::Expression: return QStringLiteral("1");
        case PropertyEditor::Caption: return trickyText();
        case PropertyEditor::Picture: return QStringLiteral("logo.png");
        case PropertyEditor::Css: return QStringLiteral("big");
        case PropertyEditor::View:
            return n->kind == Kind::Navigator && n->parent && n->parent->kind == Kind::Table ? QString()
                                                                                           : QStringLiteral("customers");
        case PropertyEditor::Tabs: return QStringLiteral("Page1\r\nPage2");
        case PropertyEditor::Action: return QStringLiteral("save_customer");
        default: return QString();
        }
    }

    // Every row of the selected control: typed, chosen or "..." answered.
    void walkRows(ControlNode *n, bool &cancelled)
    {
        surface()->select(n);
        inspector()->refresh();
        QStringList props;
        for (int r = 1; r < inspector()->grid()->rowCount(); ++r)
            props << inspector()->grid()->propertyAt(r);
        for (const QString &p : props) {
            if (p == QLatin1String("CtrlType"))
                continue;
            // A flowbox's panel frame sits at Left 2, Top 22 whatever is
            // stored: the next load puts it back there.
            if (n->kind == Kind::Frame && (p == QLatin1String("Left") || p == QLatin1String("Top")))
                continue;
            SCOPED_TRACE(QString(n->name + QLatin1Char('.') + p).toStdString());
            if (!openRow(p)) {
                ADD_FAILURE() << "no editor on the row";
                continue;
            }
            const QString before = inspectorValue(n, p);
            if (isButtonProperty(p)) {
                const bool ok = cancelled;
                const int shown = withDialog([&] { QTest::mouseClick(inspector()->button(), Qt::LeftButton); }, ok);
                // The developer goes on typing in the designer's window.
                if (shown > 0 && QApplication::activeWindow() != designer)
                    lost << n->name + QLatin1Char('.') + p + QStringLiteral(": the designer lost the focus to ") +
                                (QApplication::activeWindow() ? QApplication::activeWindow()->objectName() : QString());
                if (!ok && shown > 0) {
                    cancelled = true;
                    if (inspectorValue(n, p) != before)
                        lost << n->name + QLatin1Char('.') + p + QStringLiteral(" changed on Cancel");
                    continue;
                }
                const QString want = answered(n, p);
                if (!want.isNull() && inspectorValue(n, p) != want)
                    lost << n->name + QLatin1Char('.') + p + QStringLiteral(": answered ") + want +
                                QStringLiteral(", holds ") + inspectorValue(n, p);
                continue;
            }
            const QStringList names = inspectorChoices(n, p);
            QString want;
            if (!names.isEmpty()) {
                // Chosen in the drop-down's list, as with the mouse.
                QComboBox *c = inspector()->combo();
                const int next = (c->currentIndex() + 1) % int(names.size());
                want = names.at(next);
                c->showPopup();
                c->view()->setCurrentIndex(c->model()->index(next, 0));
                QTest::keyClick(c->view(), Qt::Key_Return);
            } else {
                want = typedValue(n, p);
                QLineEdit *e = inspector()->edit();
                e->setFocus();
                e->selectAll();
                QTest::keyClicks(e, want);
                QTest::keyClick(e, Qt::Key_Return);
            }
            if (inspectorValue(n, p) != want)
                lost << n->name + QLatin1Char('.') + p + QStringLiteral(": typed ") + want + QStringLiteral(", holds ") +
                            inspectorValue(n, p);
        }
    }
};

} // namespace

TEST_F(DesignerWalkthrough, EveryClassPlacedEveryRowEditedPublishedAndReadBack)
{
    const QString php = QStandardPaths::findExecutable(QStringLiteral("php"));
    ASSERT_FALSE(php.isEmpty()) << "php is needed on PATH";
    ASSERT_NO_FATAL_FAILURE(design(QStringLiteral("customers")));
    ASSERT_TRUE(state().editable);
    ASSERT_TRUE(form() && stage());
    prompts.clear();

    // The Selector answers name of customers to every new bound control.
    auto bindName = [this] {
        FieldChoice name;
        name.ok = true;
        name.value = QString(QChar(0x7F)) + QStringLiteral("customers") + QChar(0x81) + QStringLiteral("name");
        name.itemField = QStringLiteral("name");
        name.itemView = QStringLiteral("customers");
        name.itemTable = QStringLiteral("customers");
        chooser.fields.push_back(name);
    };

    std::vector<ControlNode *> placed;
    // Containers first: a grid on customers, a multipage, a flowbox.
    ControlNode *grid = place(Kind::Table, QPoint(220, 10), QPoint(510, 110));
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->textProperty(QStringLiteral("View")), QStringLiteral("customers"));
    ControlNode *multipage = place(Kind::Multipage, QPoint(220, 120), QPoint(400, 240));
    ControlNode *flowbox = place(Kind::Flowbox, QPoint(410, 120), QPoint(510, 240));
    ASSERT_TRUE(multipage && flowbox);
    placed.insert(placed.end(), {grid, multipage, flowbox});

    // Into the grid: an edit (bound) and a navigator (the wizard).
    bindName();
    ControlNode *gridEdit = place(Kind::Edit, surface()->stagePos(grid) + QPoint(20, 30));
    ControlNode *navigator = place(Kind::Navigator, surface()->stagePos(grid) + QPoint(120, 30));
    ASSERT_TRUE(gridEdit && navigator);
    EXPECT_EQ(gridEdit->parent, grid);
    EXPECT_EQ(navigator->parent, grid);
    // Into the multipage's page and the flowbox's panel.
    ControlNode *pageLabel = place(Kind::Label, surface()->stagePos(multipage) + QPoint(20, 40));
    ControlNode *panelProgress = place(Kind::Progress, surface()->stagePos(flowbox) + QPoint(10, 40));
    ASSERT_TRUE(pageLabel && panelProgress);
    EXPECT_EQ(pageLabel->parent, multipage);
    EXPECT_TRUE(panelProgress->parent && panelProgress->parent->kind == Kind::Frame);
    placed.insert(placed.end(), {gridEdit, navigator, pageLabel, panelProgress});

    // An image (the picture dialog) and a button dropped on it: a map area.
    ControlNode *image = place(Kind::Image, QPoint(10, 130));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->textProperty(QStringLiteral("ImageFile")), QStringLiteral("logo.png"));
    ControlNode *map = place(Kind::Button, surface()->stagePos(image) + QPoint(5, 5));
    ASSERT_TRUE(map);
    EXPECT_EQ(map->kind, Kind::Map);
    EXPECT_EQ(map->parent, image);
    placed.insert(placed.end(), {image, map});

    // The rest on the stage.
    placed.push_back(place(Kind::Separator, QPoint(10, 185)));
    bindName();
    placed.push_back(place(Kind::ListBox, QPoint(10, 200)));
    placed.push_back(place(Kind::File, QPoint(115, 200)));
    placed.push_back(place(Kind::HtmlArea, QPoint(10, 225), QPoint(100, 260)));
    placed.push_back(place(Kind::Document, QPoint(110, 225)));
    placed.push_back(place(Kind::Tree, QPoint(150, 225), QPoint(210, 280)));
    placed.push_back(place(Kind::ImgList, QPoint(10, 270), QPoint(100, 310)));
    placed.push_back(place(Kind::Button, QPoint(110, 290), QPoint(200, 312)));
    placed.push_back(place(Kind::Label, QPoint(220, 250)));
    bindName();
    placed.push_back(place(Kind::Edit, QPoint(330, 250)));
    bindName();
    placed.push_back(place(Kind::TextArea, QPoint(220, 275), QPoint(400, 300)));
    bindName();
    placed.push_back(place(Kind::CheckBox, QPoint(420, 275)));
    for (ControlNode *n : placed)
        ASSERT_TRUE(n);
    std::set<Kind> kinds;
    for (ControlNode *n : placed)
        kinds.insert(n->kind);
    for (const auto &b : paletteButtons())
        EXPECT_TRUE(kinds.count(b.kind) || b.kind == Kind::Button) << kindDef(b.kind).className;
    for (ControlNode *c : flowbox->children)
        if (c->kind == Kind::Frame)
            placed.push_back(c);
    EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join('\n').toStdString();
    EXPECT_TRUE(prompts.log.empty()) << prompts.texts().join('|').toStdString();
    QDir().mkpath(KV_BUILD_DIR "/screenshots");
    designer->grab().save(KV_BUILD_DIR "/screenshots/designer_walkthrough_placed.png");

    // Every row of every control. The chooser answers every call it gets.
    for (int i = 0; i < 200; ++i) {
        chooser.expressions.push_back(1);
        chooser.models.push_back(QString());
        ActionChoice a;
        a.ok = true;
        a.action = QStringLiteral("save_customer");
        chooser.actions.push_back(a);
        bindName();
    }
    bool cancelled = false;
    for (ControlNode *n : placed) {
        walkRows(n, cancelled);
        QApplication::processEvents();
    }
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(lost.isEmpty()) << lost.join('\n').toStdString();
    EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join('\n').toStdString();
    // "View" of the navigator inside the grid says it is the grid's.
    EXPECT_EQ(prompts.texts(), QStringList{QString::fromLatin1(kViewFromGridMessage)});
    dialogs.removeDuplicates();
    EXPECT_TRUE(dialogs.contains(QStringLiteral("kv::Tf_scelta_css"))) << dialogs.join('|').toStdString();
    prompts.clear();
    unexpected.clear();
    designer->grab().save(KV_BUILD_DIR "/screenshots/designer_walkthrough_edited.png");

    // The pop-up menu's commands on the selections they take.
    DesignerMenu *menu = designer->designerMenu();
    auto runOn = [&](const std::vector<ControlNode *> &sel, const QStringList &items) {
        for (const QString &item : items) {
            SCOPED_TRACE(item.toStdString());
            surface()->select(sel);
            menu->PopupMenu1Popup();
            withDialog([&] { menu->run(item); });
        }
    };
    ControlNode *stageLabel = placed[17];
    ControlNode *stageEdit = placed[18];
    ControlNode *file = placed[11];
    ASSERT_EQ(stageLabel->kind, Kind::Label);
    ASSERT_EQ(stageEdit->kind, Kind::Edit);
    ASSERT_EQ(file->kind, Kind::File);
    runOn({stageLabel, stageEdit, file}, {"Topalign1", "Bottomalign1", "Alignleft1", "Rightalign1", "MaxWidth1",
                                          "Minwidth1", "Maxheight1", "Minheight1", "vertSpace1", "horiSpace1"});
    runOn({stageLabel}, {"back", "front"});
    runOn({multipage}, {"Nextpage1", "Previouspage1", "Selectchildren1"});
    runOn({flowbox}, {"Nextpage1", "Previouspage1", "Selectchildren1"});
    runOn({grid}, {"scrollRight1", "scrollLeft1", "Selectchildren1", "Arrangechildren1", "DesignOFF1", "DesignON1"});
    // Copy and paste of a label and of the grid with its children; cut and
    // paste of the copy; the Delete of the design area.
    const size_t before = form()->allControls().size();
    runOn({stageLabel}, {"Copy1", "Paste1"});
    ASSERT_EQ(surface()->selection().size(), 1u);
    ControlNode *pasted = surface()->selection().front();
    EXPECT_NE(pasted, stageLabel);
    runOn({pasted}, {"Cut1", "Paste1"});
    runOn({grid}, {"Copy1", "Paste1"});
    EXPECT_GT(form()->allControls().size(), before + 3);
    ASSERT_FALSE(surface()->selection().empty());
    ControlNode *gridCopy = surface()->selection().front();
    EXPECT_NE(gridCopy, grid);
    // The copies of the multipage and the flowbox with their children stay
    // and are saved; the image with its map area is copied and deleted.
    runOn({multipage}, {"Copy1", "Paste1"});
    EXPECT_NE(surface()->selection().front(), multipage);
    runOn({flowbox}, {"Copy1", "Paste1"});
    EXPECT_NE(surface()->selection().front(), flowbox);
    runOn({image}, {"Copy1", "Paste1"});
    ASSERT_FALSE(surface()->selection().empty());
    ControlNode *imageCopy = surface()->selection().front();
    EXPECT_NE(imageCopy, image);
    // Pasted into the selected image, as into any selected container, with
    // its own map area.
    EXPECT_EQ(imageCopy->parent, image);
    ASSERT_EQ(imageCopy->children.size(), 1u);
    EXPECT_EQ(imageCopy->children.front()->kind, Kind::Map);
    QAction *del = designer->findChild<QAction *>(QStringLiteral("DeleteSelection"));
    ASSERT_TRUE(del);
    surface()->select(imageCopy);
    del->trigger();
    EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join('\n').toStdString();
    EXPECT_TRUE(prompts.log.empty()) << prompts.texts().join('\n').toStdString();

    // Refused values: the reason once, the value kept.
    struct Refusal {
        const char *property;
        QString typed;
        QString message;
    };
    const Refusal refusals[] = {
        {"Width", QStringLiteral("abc"), QStringLiteral("\"abc\" is not a whole number")},
        {"Name", QStringLiteral("ED_NAME"), QStringLiteral("The name ED_NAME is already used in the program")},
        {"Name", QStringLiteral(" "), QStringLiteral("A control needs a name")},
        {"Rows", QStringLiteral("1.5"), QStringLiteral("\"1.5\" is not a whole number")},
    };
    ControlNode *listBox = placed[10];
    ASSERT_EQ(listBox->kind, Kind::ListBox);
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.property);
        prompts.clear();
        surface()->select(listBox);
        inspector()->refresh();
        const QString before = inspectorValue(listBox, QString::fromLatin1(r.property));
        ASSERT_TRUE(openRow(QString::fromLatin1(r.property)));
        inspector()->edit()->selectAll();
        QTest::keyClicks(inspector()->edit(), r.typed);
        QTest::keyClick(inspector()->edit(), Qt::Key_Return);
        EXPECT_EQ(prompts.texts(), QStringList{r.message});
        EXPECT_EQ(inspectorValue(listBox, QString::fromLatin1(r.property)), before);
        EXPECT_EQ(inspector()->edit()->text(), before);
    }
    prompts.clear();

    // The keys walk the rows: Down to the last, Up back to Name; F5 on a
    // "..." row opens its dialog.
    surface()->select(listBox);
    inspector()->refresh();
    ASSERT_TRUE(openRow(QStringLiteral("Name")));
    const int rows = inspector()->grid()->rowCount();
    QStringList walked{inspector()->currentProperty()};
    for (int i = 0; i < rows + 2; ++i) {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        QTest::keyClick(focus, Qt::Key_Down);
        if (walked.last() != inspector()->currentProperty())
            walked << inspector()->currentProperty();
    }
    EXPECT_EQ(walked.size(), rows - 2) << walked.join('|').toStdString();   // neither header nor CtrlType
    EXPECT_EQ(walked.last(), inspector()->grid()->propertyAt(rows - 1));
    for (int i = 0; i < rows + 2; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(inspector()->currentProperty(), QStringLiteral("Name"));
    // A value typed in the row reached by Down from a drop-down row is kept
    // when Down leaves it.
    surface()->select(navigator);
    inspector()->refresh();
    ASSERT_TRUE(openRow(QStringLiteral("Kind")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    ASSERT_EQ(inspector()->currentProperty(), QStringLiteral("TabOrder"));
    const int tabs = int(navigator->parent->tabList.size());
    QTest::keyClicks(inspector()->edit(), QString::number(tabs - 1));
    QTest::keyClick(inspector()->edit(), Qt::Key_Down);
    EXPECT_EQ(navigator->tabOrder(), tabs - 1);
    EXPECT_TRUE(prompts.log.empty()) << prompts.texts().join('\n').toStdString();
    surface()->select(listBox);
    inspector()->refresh();

    ASSERT_TRUE(openRow(QStringLiteral("Vocecss")));
    dialogs.clear();
    EXPECT_EQ(withDialog([&] { QTest::keyClick(inspector()->edit(), Qt::Key_F5); }), 1);
    EXPECT_EQ(dialogs, QStringList{QStringLiteral("kv::Tf_scelta_css")});
    EXPECT_EQ(listBox->textProperty(QStringLiteral("Vocecss")), QStringLiteral("big"));
    EXPECT_TRUE(prompts.log.empty()) << prompts.texts().join('\n').toStdString();

    // A value typed and left by a click on another control is kept.
    surface()->select(listBox);
    inspector()->refresh();
    ASSERT_TRUE(openRow(QStringLiteral("Width")));
    inspector()->edit()->selectAll();
    QTest::keyClicks(inspector()->edit(), QStringLiteral("55"));
    ControlNode *nameLabel = form()->find(QStringLiteral("lbl_name"));
    ASSERT_TRUE(nameLabel);
    // (through the window system, which gives the focus on a press as
    // the platform does)
    QTest::mouseClick(stage(), Qt::LeftButton, {}, surface()->stagePos(nameLabel) + QPoint(4, 4));
    EXPECT_EQ(surface()->selection(), std::vector<ControlNode *>{nameLabel});
    EXPECT_EQ(listBox->width, 55);
    // The keys of the design area then act on the control clicked.
    EXPECT_TRUE(designer->designArea()->isAncestorOf(QApplication::focusWidget()) ||
                designer->designArea()->hasFocus());
    // And one left by a click on another row.
    surface()->select(listBox);
    inspector()->refresh();
    ASSERT_TRUE(openRow(QStringLiteral("Height")));
    inspector()->edit()->selectAll();
    QTest::keyClicks(inspector()->edit(), QStringLiteral("21"));
    ASSERT_TRUE(openRow(QStringLiteral("Left")));
    EXPECT_EQ(listBox->height, 21);
    EXPECT_TRUE(prompts.log.empty()) << prompts.texts().join('\n').toStdString();

    // With three selected, a typed width and a "..." answer go into each.
    surface()->select({stageLabel, stageEdit, file});
    inspector()->refresh();
    ASSERT_TRUE(openRow(QStringLiteral("Width")));
    inspector()->edit()->selectAll();
    QTest::keyClicks(inspector()->edit(), QStringLiteral("77"));
    QTest::keyClick(inspector()->edit(), Qt::Key_Return);
    chooser.expressions.clear();
    chooser.expressions.push_back(7);
    ASSERT_TRUE(openRow(QStringLiteral("Visibile")));
    QTest::mouseClick(inspector()->button(), Qt::LeftButton);
    for (ControlNode *n : {stageLabel, stageEdit, file}) {
        EXPECT_EQ(n->width, 77) << n->name.toStdString();
        EXPECT_EQ(n->property(QStringLiteral("Visibile")).toInt(), 7) << n->name.toStdString();
    }

    // The Map and By fields pages list the controls; choosing one selects it.
    Tf_oggettiform *pal = designer->paletteWindow();
    pal->pageControl()->setCurrentIndex(1);
    QStringList mapped;
    std::function<void(QTreeWidgetItem *)> walkMap = [&](QTreeWidgetItem *it) {
        mapped << it->text(0);
        for (int i = 0; i < it->childCount(); ++i)
            walkMap(it->child(i));
    };
    for (int i = 0; i < pal->mapTree()->topLevelItemCount(); ++i)
        walkMap(pal->mapTree()->topLevelItem(i));
    for (ControlNode *n : placed)
        EXPECT_TRUE(std::any_of(mapped.begin(), mapped.end(),
                                [n](const QString &t) { return t.startsWith(n->name + QStringLiteral(" (")); }))
            << n->name.toStdString() << " not in " << mapped.join('|').toStdString();
    const auto imageItems = pal->mapTree()->findItems(image->name, Qt::MatchStartsWith | Qt::MatchRecursive, 0);
    ASSERT_EQ(imageItems.size(), 1);
    pal->mapTree()->setCurrentItem(imageItems.first());
    EXPECT_EQ(surface()->selection(), std::vector<ControlNode *>{image});
    pal->pageControl()->setCurrentIndex(2);
    EXPECT_GT(pal->fieldsList()->topLevelItemCount(), 3);
    designer->grab().save(KV_BUILD_DIR "/screenshots/designer_walkthrough_fields.png");
    pal->pageControl()->setCurrentIndex(0);

    // The same by the keys of the design area: Ctrl+C, Ctrl+V, Ctrl+X,
    // Ctrl+V, Delete.
    // (the designer's window still active after every dialog answered)
    EXPECT_EQ(QApplication::activeWindow(), designer);
    surface()->select(stageEdit);
    stage()->setFocus();
    const size_t keyed0 = form()->allControls().size();
    QTest::keyClick(stage(), Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(stage(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(form()->allControls().size(), keyed0 + 1);
    ASSERT_EQ(surface()->selection().size(), 1u);
    ControlNode *keyedCopy = surface()->selection().front();
    EXPECT_NE(keyedCopy, stageEdit);
    EXPECT_EQ(keyedCopy->kind, Kind::Edit);
    EXPECT_EQ(keyedCopy->textProperty(QStringLiteral("Field")), stageEdit->textProperty(QStringLiteral("Field")));
    QTest::keyClick(stage(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(form()->allControls().size(), keyed0);
    QTest::keyClick(stage(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(form()->allControls().size(), keyed0 + 1);
    QTest::keyClick(stage(), Qt::Key_Delete);
    EXPECT_EQ(form()->allControls().size(), keyed0);
    EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join('\n').toStdString();
    EXPECT_TRUE(prompts.log.empty()) << prompts.texts().join('\n').toStdString();

    // "&Save and publish program", "Save changes?" answered Yes.
    prompts.clear();
    prompts.answers = {Answer::Yes};
    QTest::mouseClick(designer->paletteWindow()->publishButton(), Qt::LeftButton);
    EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("Save changes?")});
    EXPECT_FALSE(dm().program_modified);
    const QString prf = home + QStringLiteral("prgs/supervisor/customers.prf");
    const QString prg = home + QStringLiteral("prgs/supervisor/customers.prg");
    QProcess lint;
    lint.start(php, {QStringLiteral("-l"), prf});
    ASSERT_TRUE(lint.waitForFinished(30000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardOutput().toStdString();

    // The reader gives the rows the designer saved, the tab order aside.
    ProgramReadOptions o;
    o.program = QStringLiteral("customers");
    ProgramRows read;
    ASSERT_NO_THROW(read = parseProgramScripts(readScriptText(prg), readScriptText(prf), o));
    const QStringList keys{QStringLiteral("nomeform"), QStringLiteral("nomecontrollo")};
    const Table &controls = *dm().t_controlliform;
    const auto &readControls = read[ProgramTable::Controlliform];
    const KeyedRows savedRows = keyed(controls, storedRows(controls), keys);
    const KeyedRows readRows =
        keyed(controls, std::vector<QVariantList>(readControls.begin(), readControls.end()), keys);
    EXPECT_EQ(savedRows.size(), readRows.size());
    for (const auto &[key, values] : savedRows) {
        const auto it = readRows.find(key);
        if (it == readRows.end()) {
            ADD_FAILURE() << "not read back: " << key.toStdString();
            continue;
        }
        // A map area's CSS class and confirmation message are not written
        // to the script: the designer keeps them in the repository only.
        const bool mapArea = values.value(controls.columnIndex(QStringLiteral("tipo"))) == QLatin1String("map");
        for (int c = 0; c < values.size(); ++c) {
            const QString column = controls.column(c).name;
            if (mapArea && (column == QLatin1String("vocecss") || column == QLatin1String("scelte_possibili")))
                continue;
            EXPECT_EQ(values[c].toStdString(), it->second.value(c).toStdString())
                << key.toStdString() << " " << column.toStdString();
        }
    }
    const Table &forms = *dm().t_form;
    const auto &readForms = read[ProgramTable::Form];
    EXPECT_EQ(keyed(forms, storedRows(forms), {QStringLiteral("nomeform")}),
              keyed(forms, std::vector<QVariantList>(readForms.begin(), readForms.end()), {QStringLiteral("nomeform")}));
    designer->grab().save(KV_BUILD_DIR "/screenshots/designer_walkthrough_published.png");

    // A second visit saved again writes the same bytes.
    const QByteArray prfBytes = fileBytes(prf), prgBytes = fileBytes(prg);
    prompts.clear();
    prompts.answers = {Answer::No};
    ASSERT_TRUE(designer->FormClose());
    prompts.clear();
    ASSERT_NO_FATAL_FAILURE(design(QStringLiteral("customers")));
    prompts.clear();
    prompts.answers = {Answer::Yes};
    QTest::mouseClick(designer->paletteWindow()->publishButton(), Qt::LeftButton);
    EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("Save changes?")});
    if (fileBytes(prf) != prfBytes) {
        QFile::remove(KV_BUILD_DIR "/walk_first.prf");
        QFile::copy(prf, KV_BUILD_DIR "/walk_second.prf");
        writeFile(KV_BUILD_DIR "/walk_first.prf", prfBytes);
    }
    EXPECT_TRUE(fileBytes(prf) == prfBytes);
    EXPECT_TRUE(fileBytes(prg) == prgBytes);

    // An edit, then "Exit" from the pop-up menu: "Save changes?" Yes keeps
    // it in the repository and the designer closes.
    ControlNode *lbl = form()->find(QStringLiteral("lbl_name"));
    ASSERT_TRUE(lbl);
    surface()->select(lbl);
    inspector()->refresh();
    ASSERT_TRUE(openRow(QStringLiteral("Left")));
    inspector()->edit()->selectAll();
    QTest::keyClicks(inspector()->edit(), QStringLiteral("33"));
    QTest::keyClick(inspector()->edit(), Qt::Key_Return);
    prompts.clear();
    prompts.answers = {Answer::Yes};
    designer->designerMenu()->run(QStringLiteral("Exit1"));
    QApplication::processEvents();
    EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("Save changes?")});
    EXPECT_FALSE(designer->isOpen());
    EXPECT_FALSE(designer->isVisible());
    EXPECT_TRUE(dm().program_modified);
    ASSERT_TRUE(dm().t_controlliform->locate({QStringLiteral("nomecontrollo")}, {QStringLiteral("lbl_name")}));
    EXPECT_EQ(dm().t_controlliform->value(QStringLiteral("left")).toInt(), 33);
}

TEST_F(DesignerWalkthrough, AProgramNotHeldTakesNoneOfItAndWritesNothing)
{
    ASSERT_NO_FATAL_FAILURE(design(QStringLiteral("orders")));
    EXPECT_FALSE(state().editable);
    const QString prf = home + QStringLiteral("prgs/orders.prf"), prg = home + QStringLiteral("prgs/orders.prg");
    const QByteArray prfBytes = fileBytes(prf), prgBytes = fileBytes(prg);
    const QString formName = designer->paletteWindow()->activeFormBox()->currentText();
    ASSERT_FALSE(formName.isEmpty());
    FormDesign *f = designer->document()->form(formName);
    DesignStage *st = surface()->stageOf(formName);
    ASSERT_TRUE(f && st);
    const size_t count = f->allControls().size();
    prompts.clear();

    // The palette places nothing.
    QTest::mouseClick(paletteButton(Kind::Table), Qt::LeftButton);
    EXPECT_FALSE(surface()->createTool());
    EXPECT_EQ(withDialog([&] { click(st, QPoint(300, 300)); }), 0);
    EXPECT_EQ(f->allControls().size(), count);

    // A drag neither moves nor resizes; Delete removes nothing.
    ASSERT_GT(count, 0u);
    ControlNode *n = f->allControls().front();
    const QRect was(n->left, n->top, n->width, n->height);
    const QPoint at = surface()->stagePos(n) + QPoint(3, 3);
    drag(st, at, at + QPoint(40, 30));
    EXPECT_EQ(surface()->selection(), std::vector<ControlNode *>{n});
    EXPECT_EQ(QRect(n->left, n->top, n->width, n->height), was);
    const QPoint corner = surface()->stagePos(n) + QPoint(n->width, n->height);
    drag(st, corner, corner + QPoint(30, 30));
    EXPECT_EQ(QRect(n->left, n->top, n->width, n->height), was);
    designer->findChild<QAction *>(QStringLiteral("DeleteSelection"))->trigger();
    EXPECT_EQ(f->allControls().size(), count);

    // The inspector writes nothing, "..." does nothing.
    surface()->select(n);
    inspector()->refresh();
    const QString name = n->name;
    if (openRow(QStringLiteral("Name"))) {
        QLineEdit *e = inspector()->edit();
        e->setFocus();
        QTest::keyClicks(e, QStringLiteral("zz"));
        QTest::keyClick(e, Qt::Key_Return);
    }
    EXPECT_EQ(n->name, name);
    for (int r = 1; r < inspector()->grid()->rowCount(); ++r) {
        const QString p = inspector()->grid()->propertyAt(r);
        if (!isButtonProperty(p) || !openRow(p))
            continue;
        EXPECT_FALSE(inspector()->button()->isEnabled()) << p.toStdString();
        EXPECT_EQ(withDialog([&] { inspector()->pressButton(); }), 0) << p.toStdString();
    }
    // The menu's edits do nothing.
    surface()->select(n);
    designer->designerMenu()->run(QStringLiteral("Copy1"));
    designer->designerMenu()->run(QStringLiteral("Paste1"));
    designer->designerMenu()->run(QStringLiteral("Cut1"));
    EXPECT_EQ(f->allControls().size(), count);

    // "&Save and publish program" is off and refuses.
    EXPECT_FALSE(designer->paletteWindow()->publishButton()->isEnabled());
    EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join('\n').toStdString();
    EXPECT_TRUE(prompts.log.empty()) << prompts.texts().join('\n').toStdString();
    EXPECT_FALSE(designer->publishProgram());
    EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("Read Only\r\nThe program is not checked")});
    prompts.clear();
    ASSERT_TRUE(designer->FormClose());
    EXPECT_TRUE(prompts.log.empty()) << prompts.texts().join('\n').toStdString();
    EXPECT_EQ(fileBytes(prf), prfBytes);
    EXPECT_EQ(fileBytes(prg), prgBytes);
    EXPECT_FALSE(QFile::exists(home + QStringLiteral("prgs/supervisor/orders.prf")));
    EXPECT_FALSE(QFile::exists(home + QStringLiteral("prgs/supervisor/orders.prg")));
}
