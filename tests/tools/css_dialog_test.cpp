#include "tools/css_dialog.h"

#include "platform/file_util.h"
#include "platform/prompter.h"
#include "platform/table.h"
#include "repository/seams/project_context.h"
#include "repository/seams/scripted_chooser.h"
#include "repository/tables/dm_form.h"
#include "repository/tables/repository_setup.h"
#include "tools/dialog_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>

using namespace kv;
using namespace kvtest;

namespace {

const QByteArray kSheet = ".box {\r\n  border: 1px solid;\r\n}\r\n"
                          "div.panel, p {\r\n  margin: 0;\r\n}\r\n"
                          "#main{ width: 10px; }\r\n"
                          ".q7grid { }\r\n"
                          "a { color: red; } b { color: blue; }\r\n"
                          ".split\r\n{ }\r\n";
const QStringList kClasses = {"box", "div.panel, p", "main", "a", "color: red; } b"};

class CssDialogTest : public ::testing::Test {
protected:
    ScriptedPrompter prompter;
    PrompterScope scope{prompter};
    std::unique_ptr<Tdm_form> dm = makeRepository();
    ScriptedChooser chooser;
    QTemporaryDir tmp;
    FixedProjectContext context;
    std::unique_ptr<Tf_scelta_css> d;
    QStringList opened;   // the open dialog's calls
    QString pick;         // what the open dialog answers

    void SetUp() override
    {
        dm->createTables();
        context.home = tmp.path() + "/";
        context.temp = tmp.path() + "/";
        QDir().mkpath(context.home + "htdocs/css");
        write("htdocs/css/default.css", kSheet);
        d = std::make_unique<Tf_scelta_css>(*dm, context, chooser);
        d->setOpenSheet([this](const QString &current, const QString &folder) {
            opened << current + "|" + folder;
            return pick;
        });
    }

    QString path(const QString &rel) const { return context.home + rel; }
    void write(const QString &rel, const QByteArray &bytes) { writeFileAtomic(path(rel), bytes); }
    QByteArray read(const QString &rel) const { return readFileBytes(path(rel)); }
    void setAppCss(const QString &css)
    {
        Table &t = *dm->t_applicazione;
        if (t.isEmpty())
            t.append();
        else
            t.edit();
        t.setValueRaw("css", css);
        t.post();
    }
    void showAndReload()
    {
        d->definisce_filecss();
        d->ricarica_css();
    }
    void highlight(const QString &cls)
    {
        const auto items = d->ListView1->findItems(cls, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << cls.toStdString();
        d->ListView1->setCurrentItem(items.front());
    }
};

// The real modal round trip: the show finds and reads the sheet, the list
// holds the sheet's classes without the runtime's, a highlight fills the
// preview and selects the rule head, and Enter returns the class.
TEST_F(CssDialogTest, ModalRoundTripReturnsTheHighlightedClass)
{
    const bool ok = runModal<Tf_scelta_css>(*d, [&](Tf_scelta_css &dlg) {
        EXPECT_EQ(dlg.windowTitle(), "CSS Selection from file: " + path("htdocs/css/default.css"));
        EXPECT_EQ(dlg.classList(), kClasses);
        EXPECT_TRUE(dlg.ListView1->selectedItems().isEmpty());
        highlight("box");
        EXPECT_EQ(dlg.Memo1->textCursor().selectedText(), ".box {");
        EXPECT_TRUE(dlg.previewPage().contains("<p class=\"box\">box</p>"));
        EXPECT_TRUE(dlg.WebBrowser1->toPlainText().contains("box"));
        screenshot(dlg, "css_selection");
        dlg.ListView1->setFocus();
        QTest::keyClick(dlg.ListView1, Qt::Key_Return);
    }, [&] { return d->choose(QString()); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(d->selected_css, "box");
    EXPECT_TRUE(prompter.log.empty()) << prompter.lastText().toStdString();

    // Esc ("Exit") cancels and leaves the earlier class as the current one.
    const bool again = runModal<Tf_scelta_css>(*d, [&](Tf_scelta_css &dlg) {
        QTest::keyClick(&dlg, Qt::Key_Escape);
    }, [&] { return d->choose(QString()); });
    EXPECT_FALSE(again);
    EXPECT_EQ(d->current_css_class, "box");
}

// The expression number: a preset gives the reference, a highlight clears
// it, a number typed afterwards gives its reference, F5 takes the chooser's
// non-zero answer, and OK with nothing gives the earlier class or "".
TEST_F(CssDialogTest, ExpressionNumberAndHighlight)
{
    showAndReload();
    d->select();
    EXPECT_EQ(d->selected_css, "");

    d->e_expr->setText("15");
    d->select();
    EXPECT_EQ(d->selected_css, "[q7exp_15]");

    highlight("main");
    EXPECT_EQ(d->e_expr->text(), "");
    EXPECT_EQ(d->Memo1->textCursor().selectedText(), "");   // "#main" has no "." head
    QTest::keyClicks(d->e_expr, "3x");
    EXPECT_EQ(d->e_expr->text(), "3");
    d->select();
    EXPECT_EQ(d->selected_css, "[q7exp_3]");

    chooser.expressions = {0, 9};
    d->chooseExpression();
    EXPECT_EQ(d->e_expr->text(), "3");
    QTest::mouseDClick(d->e_expr, Qt::LeftButton);
    EXPECT_EQ(d->e_expr->text(), "9");
    EXPECT_EQ(chooser.calls, QStringList({"call_scelta_exp(3)", "call_scelta_exp(3)"}));

    // A reload highlights nothing; OK then returns the class highlighted before.
    d->e_expr->clear();
    showAndReload();
    EXPECT_TRUE(d->ListView1->selectedItems().isEmpty());
    d->select();
    EXPECT_EQ(d->selected_css, "main");
}

// "&Save CSS" writes the memo in the sheet's own encoding and line ends,
// then reloads; the preview shows unsaved edits.
TEST_F(CssDialogTest, SaveKeepsTheFileKindAndReloads)
{
    for (const QByteArray &bytes : {QByteArray(".caf\xE9 {\n}\n"), QByteArray(".caf\xC3\xA9 {\r\n}\r\n")}) {
        write("htdocs/css/default.css", bytes);
        showAndReload();
        QTextCursor c = d->Memo1->textCursor();
        c.movePosition(QTextCursor::End);
        c.insertText(".added { }\n");
        d->Memo1->setTextCursor(c);
        highlight(QString("caf") + QChar(0xE9));
        EXPECT_TRUE(d->previewPage().contains(".added { }")) << "the preview shows the memo";
        d->saveCss();
        const bool crlf = bytes.contains('\r');
        QByteArray added = crlf ? QByteArray(".added { }\r\n") : QByteArray(".added { }\n");
        EXPECT_EQ(read("htdocs/css/default.css"), bytes + added);
        EXPECT_EQ(d->classList(), QStringList({QString("caf") + QChar(0xE9), "added"}));
    }
    EXPECT_TRUE(prompter.log.empty()) << prompter.lastText().toStdString();
}

TEST_F(CssDialogTest, ReadOnlySheetSaysWhyAndKeepsItsBytes)
{
    showAndReload();
    QFile::setPermissions(path("htdocs/css/default.css"), QFile::ReadOwner);
    d->Memo1->setPlainText(".other { }");
    d->saveCss();
    QFile::setPermissions(path("htdocs/css/default.css"), QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_EQ(prompter.log.size(), 1u);
    EXPECT_EQ(prompter.lastText(), "Cannot save " + path("htdocs/css/default.css") + ": the file is read-only.");
    EXPECT_EQ(read("htdocs/css/default.css"), kSheet);
    EXPECT_EQ(d->classList(), kClasses);
}

// t_applicazione.css is a plain name under htdocs/css/: a folder part is
// never followed, the developer picks the file; a cancelled pick leaves an
// empty list with one message, and expressions still work.
TEST_F(CssDialogTest, SheetNameWithAFolderIsNotReadAndCancelLeavesNothing)
{
    write("x.css", ".outside { }\r\n");
    setAppCss("../../x.css");
    showAndReload();
    EXPECT_EQ(opened, QStringList({"|" + path("htdocs/css/")}));
    EXPECT_EQ(d->openFileName(), "");
    EXPECT_EQ(d->windowTitle(), "CSS Selection from file: ");
    EXPECT_TRUE(d->classList().isEmpty());
    EXPECT_EQ(prompter.log.size(), 1u);
    d->e_expr->setText("4");
    d->select();
    EXPECT_EQ(d->selected_css, "[q7exp_4]");

    // A sheet picked in the open dialog is kept by a later cancelled pick.
    write("htdocs/css/site.css", ".site { }\r\n");
    pick = path("htdocs/css/site.css");
    showAndReload();
    EXPECT_EQ(d->classList(), QStringList{"site"});
    pick.clear();
    showAndReload();
    EXPECT_EQ(d->openFileName(), path("htdocs/css/site.css"));
    EXPECT_EQ(d->classList(), QStringList{"site"});

    // A named sheet that exists is taken without the open dialog.
    setAppCss("site.css");
    opened.clear();
    showAndReload();
    EXPECT_TRUE(opened.isEmpty());

    // The sheet vanished: its error, the list as it was.
    QFile::remove(path("htdocs/css/site.css"));
    prompter.clear();
    d->ricarica_css();
    EXPECT_EQ(prompter.log.size(), 1u);
    EXPECT_EQ(d->classList(), QStringList{"site"});
}

} // namespace
