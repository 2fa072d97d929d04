// "Get tables definition": fetches the tables of a database and the columns
// of one table from the runtime's development web script, proposes a data
// model per column and creates the table definition with its fields and
// any missing model, then writes the models and tables scripts.
#pragma once

#include "net/http_get.h"

#include <QDialog>
#include <QString>

#include <memory>

class QComboBox;
class QPushButton;

namespace kv {

class Chooser;
class DataGrid;
class ProjectContext;
class RepositoryScripts;
class Table;
class TableModel;
class Tdm_form;
class WorkbenchHost;

struct GetdefSettings {
    QString server = QStringLiteral("http://localhost");   // [Q7_ENV] devinfo_server
    HttpLimits limits;   // devinfo_timeout (s), devinfo_max_bytes
};

class Tf_getdef : public QDialog {
    Q_OBJECT
public:
    Tf_getdef(Tdm_form &dm, RepositoryScripts &repo, const ProjectContext &context, WorkbenchHost &host,
              Chooser &chooser, const GetdefSettings &settings, QWidget *parent = nullptr);
    ~Tf_getdef() override;

    QComboBox *cb_database() const { return databases; }
    QPushButton *bt_retrieve() const { return btRetrieve; }
    QPushButton *bt_selcampi() const { return btFields; }
    QPushButton *bt_get() const { return btGet; }
    DataGrid *grid_tables() const { return gridTables; }
    DataGrid *grid_fields() const { return gridFields; }
    Table &tableList() const { return *list; }
    Table &columnList() const { return *columns; }

    // The buttons and keys; each shows its own error and returns.
    void retrieveTables();
    void retrieveFields();
    void zoom();   // F5 on the model column
    void get();

    // The check-out warning of the show.
    void checkHeld();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QByteArray fetch(const QString *tabname, const QString &answerFile);

    Tdm_form &dm;
    RepositoryScripts &repo;
    const ProjectContext &ctx;
    WorkbenchHost &host;
    Chooser &chooser;
    GetdefSettings settings;
    std::unique_ptr<Table> list;
    std::unique_ptr<Table> columns;
    QComboBox *databases;
    QPushButton *btRetrieve;
    QPushButton *btFields;
    QPushButton *btGet;
    DataGrid *gridTables;
    DataGrid *gridFields;
    TableModel *tablesModel;
    TableModel *fieldsModel;
};

} // namespace kv
