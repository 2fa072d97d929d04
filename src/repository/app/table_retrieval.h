// Table definitions fetched from the runtime's development web script: the
// two requests' keys, the data model proposed for a column, and the Get
// that turns one fetched table into a table definition with its fields.
// The HTTP side lives in the network library; this is the repository side.
#pragma once

#include "platform/error.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

class QObject;

namespace kv {

class Tdm_form;
class Table;

class RetrievalError : public Error {
public:
    using Error::Error;
};

inline const QString kDevinfoPath = QStringLiteral("/q7/q7devinfo.php");
inline const QString kCheckOutBefore = QStringLiteral("Check out data models and tables before");

// The connection keys of the database named nomedb (t_databases) and its
// server (t_servers), in the order the web script reads them, after
// "dbinfo" = "1", or after "tabinfo" = "1" and followed by "tabname" when
// tabname is given. Throws RetrievalError for an unknown database or
// server.
QList<QPair<QString, QString>> devinfoQuery(const Tdm_form &dm, const QString &nomedb, const QString *tabname);

// The data model proposed for a column of the given type, size and
// default ("" for none).
QString proposeModel(const QString &fieldtype, const QString &fieldsize, const QString &fielddefault);

// The answer tables of the dialog: the table list and the columns of one
// table (with the datamodel column the dialog fills).
std::unique_ptr<Table> makeTableList(QObject *parent = nullptr);
std::unique_ptr<Table> makeColumnList(QObject *parent = nullptr);

// Loads an answer packet into one of those tables after checking that its
// metadata has every column the table reads (the loader would take a
// packet of other columns as rows of empty values). Throws RetrievalError
// or the loader's TableError; the table is left as it was then.
void loadAnswer(Table &t, const QByteArray &packet);

// The column list's rows with their proposed model filled in.
void proposeModels(Table &columns);

struct RetrievedColumn {
    QString fieldname;
    QString model;   // "" leaves the column out
};

// Inserts table `name` of database `database` with its columns (those with
// a model, numbered 1, 2, ... in this order) and every missing model (id
// only). Names go through formatName; physical names stay as given.
// Refused before anything changes (RetrievalError) for an empty name, a
// name already defined ("Table name X already exists!"), two columns of
// one name, or a name longer than its column. On any later failure the
// rows inserted are taken back before the error passes. Returns the new
// table's Id.
int insertRetrievedTable(Tdm_form &dm, const QString &name, const QString &database,
                         const QList<RetrievedColumn> &columns);

} // namespace kv
