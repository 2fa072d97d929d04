// The checker window offscreen: its caption, the list, the wait cursor
// during a run, the delete button, and real modal round trips closed with
// Esc and "&Ok", with a picture of the window with findings.
#include "checker/checker_fixture.h"

#include "tools/checker_window.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace kv;
using namespace kvtest;
using T = ProgramTable;

namespace {

// A step returns findings only, so the probe reports the cursor it saw through this variable.
bool cursorWasWaiting = false;
// Used as a check step, so that it looks at the cursor while check_globale is under way; before
// and after the run there is no override to see.
Findings cursorProbe(const CheckRun &)
{
    // Null when no override cursor is set, hence the test of c before its shape is read.
    const QCursor *c = QApplication::overrideCursor();
    cursorWasWaiting = c && c->shape() == Qt::WaitCursor;
    return {{"probe", "program"}};
}

// Adds one small program to the checker fixture, with known errors and known unused expressions
// that the tests count on.
class CheckerWindow : public CheckerFixture {
protected:
    // The view uses expression 1 through righevisexp, so 2 and 3 are the unused ones. Expression 1
    // names a field that does not exist; expression 2 has two errors, an unknown view and an
    // operator with nothing after it; expression 3 is valid. A full check thus finds 1 + 2 = 3
    // errors.
    void program()
    {
        add(T::Task, {{"id", 1}, {"nome", L("orders")}, {"righevisexp", 1}});
        expression(1, L("q7val('orders', 'missing')"));
        expression(2, L("q7view_count('ghost') +"));
        expression(3, L("3"));
        load();
    }
};

} // namespace

TEST_F(CheckerWindow, RunsUnderTheWaitCursorAndShowsTheLines)
{
    program();
    Tf_checkprg w(dm, ctx);
    EXPECT_EQ(w.windowTitle(), "Checker Result");
    EXPECT_TRUE(w.lista->isReadOnly());
    EXPECT_EQ(w.btn_ok->text(), "&Ok");
    EXPECT_EQ(w.btn_elimina_expnotused->text(), "Delete unused expressions");
    EXPECT_EQ(w.act_exit->text(), "Exit");
    EXPECT_EQ(w.act_exit->shortcut(), QKeySequence(Qt::Key_Escape));
    EXPECT_TRUE(w.popup->actions().contains(w.act_exit));

    // The probe replaces the standard steps, which makes its single finding the whole result and
    // gives the heading for one error.
    w.check().setSteps({{"probe", cursorProbe}});
    w.check_globale();
    EXPECT_TRUE(cursorWasWaiting);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(w.lista->toPlainText(), "\n   ATTENTION! One error found:\n\nprobe");

    w.check().setSteps(ProgramCheck::standardSteps());
    // Shown on purpose, so that the next check proves that a run hides the button again.
    w.setDeleteUnusedVisible(true);
    w.check_globale();
    // The window itself is not shown here, so isVisible would be false in any case; isHidden tells
    // whether the button was hidden explicitly.
    EXPECT_TRUE(w.btn_elimina_expnotused->isHidden());
    const QStringList findings = {"", "   ATTENTION! 3 errors found:", "",
                                  "Expression 1: Field not found: q7val('orders', 'missing')",
                                  "Expression 2: View not found: ghost",
                                  "Expression 2: syntax error in expression"};
    EXPECT_EQ(w.lines(), findings);
    EXPECT_TRUE(w.errors_found());
    // A second run gives the same lines, not six findings: the list is replaced and not added to.
    w.check_globale();
    EXPECT_EQ(w.lines(), findings);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(CheckerWindow, DeleteButtonRemovesTheListedExpressions)
{
    program();
    Tf_checkprg w(dm, ctx);
    w.check_globale();
    // Adds its lines after those of check_globale, so the order of the two calls decides what
    // stands at the end of the list.
    w.CheckExpNotUsed();
    w.setDeleteUnusedVisible(true);
    EXPECT_TRUE(w.lista->toPlainText().endsWith("Unused expression: 2\nUnused expression: 3"));
    QTest::mouseClick(w.btn_elimina_expnotused, Qt::LeftButton);
    EXPECT_TRUE(w.btn_elimina_expnotused->isHidden());
    // Of the three expressions only number 1 is left, the one the view uses.
    EXPECT_EQ(dm.t_espressioni->totalRowCount(), 1);
    EXPECT_TRUE(dm.program_modified);
    // Both findings of expression 2 went with it, so the count falls from three to one.
    EXPECT_EQ(w.lines(), QStringList({"", "   ATTENTION! One error found:", "",
                                      "Expression 1: Field not found: q7val('orders', 'missing')"}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(CheckerWindow, ModalRoundTripsCloseWithEscAndOk)
{
    program();
    QWidget owner;
    owner.setGeometry(100, 80, 1000, 700);
    // The owner has to be on screen with a known frame, as the centre of the dialog is compared
    // with it below.
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    Tf_checkprg w(dm, ctx, &owner);
    w.check_globale();
    w.CheckExpNotUsed();
    w.setDeleteUnusedVisible(true);

    // The same window object is opened twice, once per way of closing, so it must also work after
    // having been closed.
    for (const bool esc : {true, false}) {
        QString seenTitle;
        QPoint seenCentre;
        bool answered = false;
        // Queued before showModal, which blocks: the lambda runs inside the event loop of the
        // dialog.
        QTimer::singleShot(0, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            ASSERT_EQ(modal, &w);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(modal));
            seenTitle = modal->windowTitle();
            seenCentre = modal->frameGeometry().center();
            if (esc) {
                const QString dir = QStringLiteral(KV_BUILD_DIR "/screenshots");
                QDir().mkpath(dir);
                EXPECT_TRUE(modal->grab().save(dir + QStringLiteral("/checker_window.png")));
                // Esc is a shortcut of the window the developer is in.
                QApplication::setActiveWindow(modal);
                EXPECT_TRUE(QTest::qWaitForWindowActive(modal));
                QTest::keyClick(modal, Qt::Key_Escape);
            } else {
                QTest::mouseClick(w.btn_ok, Qt::LeftButton);
            }
            answered = true;
            // An answer that did not close it fails instead of hanging.
            QTimer::singleShot(5000, &w, [&w] {
                if (w.isVisible()) {
                    ADD_FAILURE() << "the window stayed open";
                    w.reject();
                }
            });
        });
        w.showModal();
        // An ASSERT inside the lambda leaves only the lambda, so this flag tells the test whether
        // the lambda got to its end.
        ASSERT_TRUE(answered);
        // Esc counts as accepting here, like "&Ok", where a plain QDialog would reject.
        EXPECT_EQ(w.result(), QDialog::Accepted) << esc;
        EXPECT_EQ(seenTitle, "Check program \"P\" result");
        // Allows 40 pixels of horizontal and vertical distance together.
        EXPECT_LE((seenCentre - owner.frameGeometry().center()).manhattanLength(), 40) << esc;
        EXPECT_FALSE(w.isVisible());
    }
}
