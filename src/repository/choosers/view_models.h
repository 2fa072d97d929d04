// The view models of an application and their fields, read straight from
// the scripts: the names from the view-models program "_q7viewmodels.prg",
// the fields of one model from the application's views file. Both
// extractors are plain text scans (no regular expression is built from a
// name, so any character in a name is taken literally) and run in linear
// time; carica_lista adds the choice of the file (private folder first).
#pragma once

#include <QString>
#include <QStringList>

namespace kv {

class Tdm_form;

// The list mode that lists the view models; any other lists one model's fields.
inline const QString kViewModelListMode = QStringLiteral("elenco_view");

// Each "q7def::view(...);" statement (case-insensitive, up to the first ";")
// gives the first argument of its parenthesised part, trimmed and without
// its first and last character (the quotes). Statements without a
// parenthesised part or with an empty name give nothing.
QStringList viewModelNames(const QString &programText);

// The fields of model in the views file's text, in the order of their
// "task_<model>->usa(" and "->calcola(" calls: the first argument without
// its quotes, after the alias prefixes "$_q7viewalias." and
// "$task_<model>->nome."_"." are removed. The model name is compared
// ignoring case and taken literally.
QStringList viewModelFields(const QString &viewsText, const QString &model);

// The folders the files are read from and the views file's name as the
// application record holds it (empty means the default views file).
struct ViewModelFolders {
    QString privateDir;
    QString sharedDir;
    QString viewsFile;
};

// The folders of a project context and the views file of t_applicazione.
ViewModelFolders viewModelFolders(const Tdm_form &dm, const QString &privateDir,
                                  const QString &sharedDir);

// The file read for a list mode: name in the private folder when it is
// there (exact name, else its one case-insensitive match), else in the
// shared folder. Throws FileError naming the file when it is in neither or
// the views file name leaves its folder.
QString viewModelFile(const QString &listMode, const ViewModelFolders &folders);

// Builds the list of the dialog "Field of View selection": the model names
// for kViewModelListMode, else the fields of viewModelName. Throws FileError
// naming a missing file (the list is then empty for the caller).
QStringList carica_lista(const QString &listMode, const QString &viewModelName,
                         const ViewModelFolders &folders);

} // namespace kv
