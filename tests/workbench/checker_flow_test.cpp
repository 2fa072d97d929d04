// The program checker as the workbench runs it: the window it creates at
// start-up, F8 answered Yes and No about unused expressions, and "&Check
// and save" with and without findings, each through real modal boxes.
#include "project_fixture.h"

#include "tools/checker_window.h"

#include <QDir>
#include <QPlainTextEdit>

#include <memory>

using namespace kv;
using namespace kvtest;

namespace {

// Answers a dialog each time it is shown, however long the work before it
// takes (the check runs php first): the answer runs once the dialog's own
// event loop turns.
class OnShow : public QObject {
public:
    OnShow(QWidget *dialog, std::function<void(QWidget *)> fn) : dialog(dialog), fn(std::move(fn))
    {
        dialog->installEventFilter(this);
    }
    ~OnShow() override { dialog->removeEventFilter(this); }
    int answered = 0;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == dialog && e->type() == QEvent::Show)
            QTimer::singleShot(0, this, [this] {
                ASSERT_EQ(QApplication::activeModalWidget(), dialog);
                ++answered;
                fn(dialog);
                // An answer that did not close it fails the test instead of
                // hanging it.
                QTimer::singleShot(5000, this, [this] {
                    if (dialog->isVisible()) {
                        ADD_FAILURE() << "the dialog stayed open";
                        if (auto *d = qobject_cast<QDialog *>(dialog))
                            d->reject();
                    }
                });
            });
        return false;
    }

private:
    QWidget *dialog;
    std::function<void(QWidget *)> fn;
};

class CheckerFlowTest : public ProjectFixture {
protected:
    QString priv;

    void openCycle()
    {
        const QString main = copyProject("project_nav", "nav");
        priv = root.path() + "/nav/prgs/dev/";
        start();
        openThroughRecentPage(main);
        zoomOn(programNode("cycle"));
        ASSERT_TRUE(state().editable);
        // The fixture's program calls an action it lacks on purpose; with
        // the action the program checks clean.
        Table &a = *dm().t_azioni;
        a.append();
        a.setValue("azione", QStringLiteral("missing"));
        a.post();
    }
    // An expression nothing uses, and one whose return php refuses.
    void addExpressions()
    {
        Table &t = *dm().t_espressioni;
        t.append();
        t.setValue("idexp", 77);
        t.setValue("return", QStringLiteral("'unused'"));
        t.post();
        t.append();
        t.setValue("idexp", 78);
        t.setValue("return", QStringLiteral("q7exp(77) +"));
        t.post();
    }
    static QString listText(QWidget *w) { return static_cast<Tf_checkprg *>(w)->lista->toPlainText(); }
};

} // namespace

TEST_F(CheckerFlowTest, F8AsksAboutUnusedExpressionsAndShowsTheWindow)
{
    openCycle();
    addExpressions();
    Tf_checkprg &checker = wb->f_checkprg();
    EXPECT_EQ(session().checker(), &checker);
    QAction *f8 = work().menuAction(Command::check_prg);
    ASSERT_TRUE(f8 && f8->isEnabled());

    // No: the unused ones are listed and can be deleted; closed with Esc.
    prompts.answers = {Answer::No};
    bool buttonShown = false;
    QString text;
    auto esc = std::make_unique<OnShow>(&checker, [&](QWidget *w) {
        buttonShown = checker.btn_elimina_expnotused->isVisible();
        text = listText(w);
        const QString dir = QStringLiteral(KV_BUILD_DIR "/screenshots");
        QDir().mkpath(dir);
        EXPECT_TRUE(w->grab().save(dir + "/checker_f8.png"));
        // Esc is a shortcut of the window the developer is in.
        QApplication::setActiveWindow(w);
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        QTest::keyClick(w, Qt::Key_Escape);
    });
    f8->trigger();
    EXPECT_EQ(esc->answered, 1);
    esc.reset();
    EXPECT_TRUE(buttonShown);
    EXPECT_EQ(prompts.texts(), QStringList({"Ignore unused expression?"}));
    EXPECT_TRUE(text.startsWith("\n   ATTENTION! One error found:\n\nExpression 78: syntax error in expression\n"))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith("\n   Unused expressions:\n\nUnused expression: 78")) << text.toStdString();
    EXPECT_EQ(checker.windowTitle(), "Check program \"cycle\" result");
    EXPECT_FALSE(checker.isVisible());

    // Yes: no search, the button stays hidden; closed with "&Ok".
    prompts.clear();
    prompts.answers = {Answer::Yes};
    buttonShown = true;
    OnShow ok(&checker, [&](QWidget *w) {
        buttonShown = checker.btn_elimina_expnotused->isVisible();
        text = listText(w);
        clickButton(w, "&Ok");
    });
    f8->trigger();
    EXPECT_EQ(ok.answered, 1);
    EXPECT_FALSE(buttonShown);
    EXPECT_FALSE(text.contains("Unused"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(CheckerFlowTest, CheckAndSaveShowsTheWindowOnlyWithFindingsAndSavesEitherWay)
{
    openCycle();
    QAction *save = work().menuAction(Command::salva);
    for (const bool faulty : {true, false}) {
        SCOPED_TRACE(faulty ? "with findings" : "clean");
        Table &t = *dm().t_task;
        ASSERT_TRUE(t.locate({"nome"}, {"orders"}));
        t.edit();
        t.setValue("righevis", faulty ? 31 : 32);
        t.post();
        Table &e = *dm().t_espressioni;
        ASSERT_TRUE(e.locate({"idexp"}, {1}));
        const QString good = e.text("return");
        if (faulty) {
            e.edit();
            e.setValue("return", QString(good + " +"));
            e.post();
        }
        QString text;
        OnShow window(&wb->f_checkprg(), [&](QWidget *c) {
            text = listText(c);
            clickButton(c, "&Ok");
        });
        ModalAnswerer box([&](QWidget *w) { clickButton(w, "&Check and save"); });
        ASSERT_TRUE(save->isEnabled());
        save->trigger();
        QTest::qWait(100);
        EXPECT_EQ(box.answered, 1);
        EXPECT_EQ(window.answered, faulty ? 1 : 0);
        if (faulty) {
            EXPECT_EQ(text, "\n   ATTENTION! One error found:\n\nExpression 1: syntax error in expression");
        }
        EXPECT_FALSE(dm().program_modified);
        EXPECT_TRUE(readFile(priv + "cycle.prf")
                        .contains(QByteArray(QByteArray("$task_orders->righe_vis = ") + QByteArray::number(faulty ? 31 : 32) + ";")));
        if (faulty) {
            e.edit();
            e.setValue("return", good);
            e.post();
        }
    }
}
