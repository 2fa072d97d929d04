// The text question of the running program's prompter: an input box with
// the caption, the prompt and the preset; OK gives the text, Cancel none.
#include "project_fixture.h"

#include "workbench/message_box_prompter.h"

#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>

using namespace kv;
using namespace kvtest;

TEST(MessageBoxPrompterText, AsksWithCaptionPromptAndPreset)
{
    MessageBoxPrompter p;
    QString caption, label, preset;
    ModalAnswerer a([&](QWidget *w) {
        caption = w->windowTitle();
        if (auto *l = w->findChild<QLabel *>())
            label = l->text();
        auto *edit = w->findChild<QLineEdit *>();
        ASSERT_TRUE(edit);
        preset = edit->text();
        edit->setText(QStringLiteral("a note"));
        static_cast<QDialog *>(w)->accept();
    });
    EXPECT_EQ(p.askText(QStringLiteral("Remark"), QStringLiteral("Insert text"), QStringLiteral("old")),
              std::optional<QString>(QStringLiteral("a note")));
    EXPECT_EQ(caption, QStringLiteral("Remark"));
    EXPECT_EQ(label, QStringLiteral("Insert text"));
    EXPECT_EQ(preset, QStringLiteral("old"));

    ModalAnswerer b([](QWidget *w) { static_cast<QDialog *>(w)->reject(); });
    EXPECT_EQ(p.askText(QStringLiteral("Remark"), QStringLiteral("Insert text"), QString()), std::nullopt);
}
