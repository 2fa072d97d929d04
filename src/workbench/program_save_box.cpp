/*
 * Asks a modal question and maps the clicked button to a ProgramSaveChoice. Each button carries
 * its choice as a dynamic property, because two of them share AcceptRole and the role could not
 * tell them apart. askProgramSave builds the box, runs it and reads the answer while the box still
 * exists.
 */
#include "workbench/program_save_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

namespace kv {

namespace {
const char *const kChoiceProperty = "kv_program_save_choice";

QPushButton *addChoice(QMessageBox *box, const char *caption, QMessageBox::ButtonRole role,
                       ProgramSaveChoice choice, const char *name)
{
    QPushButton *b = box->addButton(QString::fromLatin1(caption), role);
    b->setObjectName(QString::fromLatin1(name));
    b->setFixedWidth(100);
    b->setProperty(kChoiceProperty, int(choice));
    return b;
}
} // namespace

QMessageBox *buildProgramSaveBox(QWidget *parent)
{
    auto *box = new QMessageBox(parent);
    box->setObjectName(QStringLiteral("program_save_box"));
    box->setWindowTitle(QString::fromLatin1(kProgramSaveCaption));
    box->setText(QString::fromLatin1(kProgramSaveText));
    box->setIcon(QMessageBox::Question);
    box->setLayoutDirection(Qt::RightToLeft);
    box->setMinimumWidth(350);
    QPushButton *check = addChoice(box, "&Check and save", QMessageBox::AcceptRole,
                                   ProgramSaveChoice::CheckAndSave, "b_check_and_save");
    QPushButton *save = addChoice(box, "&Save (no check)", QMessageBox::AcceptRole,
                                  ProgramSaveChoice::SaveNoCheck, "b_save_no_check");
    addChoice(box, "Do&n't save", QMessageBox::RejectRole, ProgramSaveChoice::DontSave, "b_dont_save");
    box->setDefaultButton(check);
    box->setEscapeButton(save);
    return box;
}

ProgramSaveChoice programSaveChoiceOf(const QMessageBox &box)
{
    const QAbstractButton *b = box.clickedButton();
    // A box closed without a known button counts as a save without check, the same answer as Esc.
    // The isValid test matters because a missing property would convert to 0, which is
    // CheckAndSave.
    if (!b || !b->property(kChoiceProperty).isValid())
        return ProgramSaveChoice::SaveNoCheck;
    return ProgramSaveChoice(b->property(kChoiceProperty).toInt());
}

ProgramSaveChoice askProgramSave(QWidget *parent)
{
    // The unique_ptr deletes the box on return instead of leaving it to the parent, which would
    // otherwise collect one box per question.
    std::unique_ptr<QMessageBox> box(buildProgramSaveBox(parent));
    // A question waits for the developer: no busy cursor over it.
    int depth = 0;
    // Override cursors form a stack, so one restore may uncover another; the loop empties it and
    // counts the levels.
    while (QApplication::overrideCursor()) {
        QApplication::restoreOverrideCursor();
        ++depth;
    }
    box->exec();
    // The same number of levels goes back, so the callers' own restoreOverrideCursor calls still
    // match.
    for (int i = 0; i < depth; ++i)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    return programSaveChoiceOf(*box);
}

} // namespace kv
