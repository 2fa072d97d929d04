// The designer's picture chooser: a file dialog opened modally in the image
// folder; the chosen file's full path, or empty when cancelled. The caller
// stores it relative to the image folder (pictureNameInFolder).
#pragma once

#include <QString>

class QWidget;

namespace kv::design {

QString runPictureDialog(QWidget *parent, const QString &folder);

} // namespace kv::design
