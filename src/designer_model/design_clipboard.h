// The designer's clipboard: the rows of the copied controls, with their
// subtrees, as JSON under a MIME type of its own. Only that type is ever
// read back; its values are checked like typed ones (known columns only,
// texts within their column width, whole numbers where the column is one),
// so another program's clipboard cannot put anything into the scripts.
#pragma once

#include "designer_model/design_model.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace kv::design {

inline constexpr const char *kClipboardMime = "application/x-kvstudio-controls";

// {"format": "kvstudio-controls", "columns": [...], "rows": [[...], ...]}
QByteArray encodeClipboard(const forms::ColumnMap &columns, const std::vector<QVariantList> &rows);
// The rows in the column order of `columns`; nullopt when the data is not
// ours or a value fails its column's check.
std::optional<std::vector<QVariantList>> decodeClipboard(const QByteArray &data,
                                                         const forms::ColumnMap &columns);
// The readable copy put beside it (names and types, one control a line).
QString clipboardText(const forms::ColumnMap &columns, const std::vector<QVariantList> &rows);

// Where a paste into a container lands: a flowbox's current page frame when
// it has one, else the container.
ControlNode *pasteContainer(ControlNode *container);

// Copy: the encoded rows of the selection. Paste: the controls made.
QByteArray copySelection(const DesignDocument &doc, const FormDesign &form,
                         const std::vector<ControlNode *> &sel);
std::vector<ControlNode *> pasteClipboard(DesignDocument &doc, FormDesign &form, ControlNode *container,
                                          const QByteArray &data);
// Delete: removes the selection with its subtrees (a control inside another
// selected one goes with it).
void deleteSelection(FormDesign &form, const std::vector<ControlNode *> &sel);

} // namespace kv::design
