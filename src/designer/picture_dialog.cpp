/*
 * Builds a Qt file dialog on the stack, runs it modally and returns the accepted path, so no state
 * survives the call.
 */
#include "designer/picture_dialog.h"

#include <QFileDialog>

namespace kv::design {

QString runPictureDialog(QWidget *parent, const QString &folder)
{
    QFileDialog dlg(parent, QStringLiteral("Select picture"), folder,
                    QStringLiteral("Pictures (*.png *.jpg *.jpeg *.gif *.bmp);;All files (*)"));
    dlg.setObjectName(QStringLiteral("PictureDialog"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    // The list is tested as well, because front() needs an entry.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().front();
}

} // namespace kv::design
