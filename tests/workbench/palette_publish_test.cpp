// The palette tried end to end as a new developer would: on a copy of the
// demo as supervisor, customers loaded, "&Design", a grid drawn from the
// palette on the view customers, an edit placed in it bound to name, and
// "&Save and publish program": the written scripts pass php -l and the
// reader gives the edit's row back as the designer saved it.
#include "project_fixture.h"

#include "designer/areaform.h"
#include "designer/design_surface.h"
#include "designer/palette.h"
#include "designer_model/palette_model.h"
#include "repository/program/program_script.h"
#include "repository/seams/scripted_chooser.h"
#include "repository/text/script_text.h"
#include "workbench/project_session.h"

#include "../designer/mouse_helper.h"
#include "../designer_model/fake_services.h"

#include <QComboBox>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

using namespace kv;
using namespace kvtest;

namespace {

QString demoDir() { return QDir::cleanPath(QStringLiteral(KV_FIXTURES "/../../demo")); }

QToolButton *paletteButton(design::Tf_oggettiform *p, design::Kind kind)
{
    for (size_t i = 0; i < design::paletteButtons().size(); ++i)
        if (design::paletteButtons()[i].kind == kind)
            return p->classButtons()[i];
    return nullptr;
}

// The rows of t_controlliform of the form and control named.
QVariantList controlRow(const Table &t, const std::vector<QVariantList> &rows, const QString &form, const QString &control)
{
    const int f = t.columnIndex(QStringLiteral("nomeform")), c = t.columnIndex(QStringLiteral("nomecontrollo"));
    for (const QVariantList &r : rows)
        if (r.at(f).toString() == form && r.at(c).toString() == control)
            return r;
    return {};
}

class PalettePublishTest : public ProjectFixture {};

} // namespace

TEST_F(PalettePublishTest, GridAndEditFromThePalettePublishedAndReadBack)
{
    const QString php = QStandardPaths::findExecutable(QStringLiteral("php"));
    ASSERT_FALSE(php.isEmpty()) << "php is needed on PATH";
    const QString home = root.path() + "/demo/";
    copyFolder(demoDir(), home);
    QFile::remove(home + "make_demo.py");
    start();
    work().e_user()->setText("supervisor");
    openThroughRecentPage(home + "htdocs/demo.php");
    ASSERT_EQ(state().project_name, "demo");
    zoomOn(programNode("customers"));
    ASSERT_TRUE(state().editable);
    ASSERT_TRUE(prompts.log.empty()) << prompts.texts().join('|').toStdString();

    // "&Design" on the Forms page.
    design::Tf_areaform *designer = nullptr;
    ASSERT_NO_FATAL_FAILURE(designFromFormsPage(designer));
    ScriptedChooser chooser;
    FakeServices services;
    designer->setServices(&chooser, &services);
    design::Tf_oggettiform *palette = designer->paletteWindow();
    EXPECT_TRUE(palette->publishButton()->isEnabled());
    const QString formName = palette->activeFormBox()->currentText();
    ASSERT_EQ(formName, "customers_main");
    design::DesignSurface *surface = designer->surface();
    QWidget *stage = surface->stageOf(formName);

    // A grid drawn beside the existing controls; "View select" answers customers.
    services.views.push_back({true, "customers"});
    QTest::mouseClick(paletteButton(palette, design::Kind::Table), Qt::LeftButton);
    drag(stage, QPoint(240, 20), QPoint(500, 200));
    ASSERT_EQ(surface->selection().size(), 1u);
    design::ControlNode *grid = surface->selection().front();
    ASSERT_EQ(grid->kind, design::Kind::Table);
    EXPECT_EQ(grid->textProperty("View"), "customers");

    // An edit placed in it; the Selector answers name.
    FieldChoice name;
    name.ok = true;
    name.value = QString(QChar(0x7F)) + "customers" + QChar(0x81) + "name";
    name.itemField = "name";
    name.itemView = "customers";
    name.itemTable = "customers";
    chooser.fields.push_back(name);
    QTest::mouseClick(paletteButton(palette, design::Kind::Edit), Qt::LeftButton);
    click(stage, surface->stagePos(grid) + QPoint(20, 30));
    ASSERT_EQ(surface->selection().size(), 1u);
    design::ControlNode *edit = surface->selection().front();
    ASSERT_EQ(edit->kind, design::Kind::Edit);
    ASSERT_EQ(edit->parent, grid);
    EXPECT_EQ(edit->textProperty("Field"), "name");
    EXPECT_EQ(chooser.lastFieldRequest.viewFilter, "customers");
    const QString editName = edit->name, gridName = grid->name;

    // Save and publish, "Save changes?" answered Yes.
    prompts.clear();
    prompts.answers = {Answer::Yes};
    QTest::mouseClick(palette->publishButton(), Qt::LeftButton);
    EXPECT_EQ(prompts.texts(), QStringList{"Save changes?"});
    EXPECT_FALSE(dm().program_modified);
    EXPECT_TRUE(designer->isOpen());
    QDir().mkpath(KV_BUILD_DIR "/screenshots");
    designer->grab().save(KV_BUILD_DIR "/screenshots/palette_publish_demo.png");

    const QString prf = home + "prgs/supervisor/customers.prf";
    QProcess lint;
    lint.start(php, {"-l", prf});
    ASSERT_TRUE(lint.waitForFinished(30000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardOutput().toStdString();
    const QString text = readScriptText(prf);
    QStringList editLines;
    for (const QString &l : text.split("\r\n"))
        if (l.contains("$ctrl_" + editName + "->") || l.contains("$ctrl_" + editName + " ="))
            editLines << l.trimmed();
    EXPECT_TRUE(editLines.contains("$ctrl_" + editName + "->info_padre(array(\"01\", \"01\", \"01\"));"))
        << editLines.join('\n').toStdString();

    // The reader gives the edit's row back as the designer saved it, the
    // tab order aside (the reader numbers it).
    const Table &controls = *dm().t_controlliform;
    std::vector<QVariantList> saved;
    for (int r : controls.allRowsInOrder())
        saved.push_back(controls.storedValues(r));
    ProgramReadOptions o;
    o.program = "customers";
    const ProgramRows read = parseProgramScripts(readScriptText(home + "prgs/supervisor/customers.prg"), text, o);
    const auto &readControls = read[ProgramTable::Controlliform];
    QVariantList a = controlRow(controls, saved, formName, editName);
    QVariantList b = controlRow(controls, std::vector<QVariantList>(readControls.begin(), readControls.end()),
                                formName, editName);
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    const int tab = controls.columnIndex("taborder");
    a[tab] = b[tab] = 0;
    ProgramRows one, other;
    one[ProgramTable::Controlliform] = {a};
    other[ProgramTable::Controlliform] = {b};
    EXPECT_TRUE(sameRows(one, other));
    for (int c = 0; c < a.size(); ++c)
        EXPECT_EQ(a[c].toString(), b[c].toString()) << controls.column(c).name.toStdString();
    // The grid is read back too, on its view.
    EXPECT_FALSE(controlRow(controls, std::vector<QVariantList>(readControls.begin(), readControls.end()), formName,
                            gridName)
                     .isEmpty());
    ASSERT_TRUE(designer->close());
}
