// The repository side of the table-definition retrieval: the keys of both
// requests, the proposed models, answer packets (shapes, a foreign packet,
// Latin-1) and the Get with its refusals and its take-back on failure.
#include "rules_test_support.h"

#include "repository/app/table_retrieval.h"

#include <QFile>

using namespace kv;
using namespace kvtest;

namespace {

class TableRetrieval : public RepoTest {
protected:
    void SetUp() override
    {
        // The user and password hold characters that have a meaning in a URL query or in SQL, so a
        // test can see whether they come through unchanged.
        add(*dm.t_servers, {{"nomeserver", "srv"}, {"tiposerver", "mysql"}, {"nomefisico", "db.local"},
                            {"utente", "o'neil"}, {"password", "a b&c#d=e+%"}});
        add(*dm.t_databases, {{"nomedb", "shop"}, {"server", "srv"}, {"nomefisicodb", "shop_db"}, {"owner", "dbo"}});
        // The only model present at the start. Later tests rely on it to tell a model that was
        // already there from one a Get has added.
        add(*dm.t_modelli, {{"idmodello", "_integer"}});
    }
    QStringList fieldsOf(const QString &table)
    {
        // Locating the table makes it the current one, and the walk over t_campi then shows only
        // that table's fields. A side effect is that the current table stays moved.
        EXPECT_TRUE(dm.t_tabelle->locate({QStringLiteral("Nome")}, {table}));
        QStringList out;
        for (dm.t_campi->first(); !dm.t_campi->eof(); dm.t_campi->next())
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(dm.t_campi->text(QStringLiteral("id_campo")), dm.t_campi->text(QStringLiteral("nomecampo")),
                            dm.t_campi->text(QStringLiteral("dbname")), dm.t_campi->text(QStringLiteral("picture")));
        return out;
    }
};

TEST_F(TableRetrieval, BothRequestsCarryTheSixKeysInOrder)
{
    auto keys = [](const QList<QPair<QString, QString>> &q) {
        QStringList out;
        for (const auto &[k, v] : q)
            out << k + QLatin1Char('=') + v;
        return out;
    };
    // The logical names are resolved on the way: shop gives dbname=shop_db, and its server srv
    // gives engine=mysql and server=db.local. The values are still raw here, so the password keeps
    // its & and %.
    EXPECT_EQ(keys(devinfoQuery(dm, QStringLiteral("shop"), nullptr)),
              (QStringList{"dbinfo=1", "engine=mysql", "server=db.local", "owner=dbo", "dbname=shop_db",
                           "uid=o'neil", "pswd=a b&c#d=e+%"}));
    const QString tab = QStringLiteral("orders");
    // A null table pointer asks for the list of tables. With a name, the first key changes to
    // tabinfo and tabname is added at the end.
    EXPECT_EQ(keys(devinfoQuery(dm, QStringLiteral("shop"), &tab)).first(), QStringLiteral("tabinfo=1"));
    EXPECT_EQ(keys(devinfoQuery(dm, QStringLiteral("shop"), &tab)).last(), QStringLiteral("tabname=orders"));
    EXPECT_THROW(devinfoQuery(dm, QStringLiteral("none"), nullptr), RetrievalError);
    // Here the database row exists but names a server that has no row, which is refused just like
    // an unknown database.
    add(*dm.t_databases, {{"nomedb", "lost"}, {"server", "gone"}});
    EXPECT_THROW(devinfoQuery(dm, QStringLiteral("lost"), nullptr), RetrievalError);
}

TEST(TableRetrievalModels, ProposalFollowsTheTestsInOrder)
{
    struct Case {
        const char *type, *size, *def, *model;
    };
    // The order shows with char and size 8: the default 00000000 makes it _date, and without that
    // default the size gives _alpha_8. Type names are case-sensitive, so INT finds no model, and
    // blob has none either.
    const Case cases[] = {
        {"varchar", "40", "", "_alpha_40"}, {"char", "8", "00000000", "_date"}, {"char", "8", "", "_alpha_8"},
        {"char", "", "", "_alpha"},         {"int", "11", "", "_integer"},      {"bigint", "", "", "_integer"},
        {"double", "", "", "_float"},       {"float", "", "", "_float"},        {"datetime", "", "", "_date"},
        {"longtext", "", "", "_memo"},      {"blob", "", "", ""},               {"INT", "", "", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(proposeModel(QString::fromLatin1(c.type), QString::fromLatin1(c.size), QString::fromLatin1(c.def)),
                  QString::fromLatin1(c.model))
            << c.type << "/" << c.size;
}

// decl is the part of the XML declaration after the version. The default names no encoding, so the
// bytes count as UTF-8.
QByteArray packet(const QByteArray &fields, const QByteArray &rows, const QByteArray &decl = "standalone=\"yes\"")
{
    return "<?xml version=\"1.0\" " + decl + "?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>" + fields
           + "</FIELDS><PARAMS/></METADATA><ROWDATA>" + rows + "</ROWDATA></DATAPACKET>";
}
// The selection column is declared, but the rows in these tests leave it out, so a row need not
// carry every declared field.
const QByteArray kListFields = "<FIELD attrname=\"tabindex\" fieldtype=\"i4\"/><FIELD attrname=\"tabname\" "
                               "fieldtype=\"string\" WIDTH=\"100\"/><FIELD attrname=\"selection\" fieldtype=\"string\" WIDTH=\"1\"/>";

TEST(TableRetrievalAnswers, PacketsLoadOrAreRefusedLeavingTheListAsItWas)
{
    std::unique_ptr<Table> list = makeTableList();
    loadAnswer(*list, packet(kListFields, "<ROW tabindex=\"1\" tabname=\"customers\"/><ROW tabindex=\"2\" tabname=\"orders\"/>"));
    ASSERT_EQ(list->recordCount(), 2);

    // In order: a page that is not a packet, a packet with other columns, a packet cut off inside
    // its second FIELD tag, and an empty answer.
    const QByteArray bad[] = {
        "<html><body>Database error</body></html>",
        packet("<FIELD attrname=\"other\" fieldtype=\"string\" WIDTH=\"10\"/>", "<ROW other=\"x\"/>"),
        packet(kListFields, "<ROW tabindex=\"1\" tabname=\"x\"/>").left(150),
        QByteArray(),
    };
    for (const QByteArray &b : bad) {
        // Any exception type will do, as the four answers fail for different reasons. The count of
        // 2 comes from the good packet loaded first.
        EXPECT_ANY_THROW(loadAnswer(*list, b)) << b.constData();
        EXPECT_EQ(list->recordCount(), 2);
    }
    // The single byte E9 is not valid UTF-8 here, so the text is right only if the declared
    // encoding is used. The first row is the new one, which shows that a good answer replaces the
    // old rows.
    loadAnswer(*list, packet(kListFields, "<ROW tabindex=\"1\" tabname=\"caf\xe9\"/>", "encoding=\"ISO-8859-1\""));
    list->first();
    EXPECT_EQ(list->text(QStringLiteral("tabname")), QStringLiteral("caf") + QChar(0xE9));

    std::unique_ptr<Table> cols = makeColumnList();
    loadAnswer(*cols, packet("<FIELD attrname=\"fieldindex\" fieldtype=\"i4\"/><FIELD attrname=\"fieldname\" fieldtype=\"string\" WIDTH=\"100\"/>"
                             "<FIELD attrname=\"fieldtype\" fieldtype=\"string\" WIDTH=\"30\"/><FIELD attrname=\"fieldsize\" fieldtype=\"string\" WIDTH=\"10\"/>"
                             "<FIELD attrname=\"fielddefault\" fieldtype=\"string\" WIDTH=\"30\"/><FIELD attrname=\"selection\" fieldtype=\"string\" WIDTH=\"1\"/>",
                             "<ROW fieldindex=\"1\" fieldname=\"n\" fieldtype=\"varchar\" fieldsize=\"40\"/><ROW fieldindex=\"2\" fieldname=\"b\" fieldtype=\"blob\"/>"));
    // The datamodel column is not in the packet; it is filled here from type, size and default.
    // The blob gets no proposal, and its cell reads as null rather than as empty text.
    proposeModels(*cols);
    EXPECT_EQ(column(*cols, "datamodel"), (QStringList{"_alpha_40", "<null>"}));
}

TEST_F(TableRetrieval, GetMakesOneTableWithContiguousFieldsAndEachMissingModelOnce)
{
    // photo has an empty model and is left out, and the numbering closes the gap: six columns give
    // fields 1 to 5. _integer and _alpha_40 each occur twice, to show that a model is added once
    // at most.
    const QList<RetrievedColumn> cols = {{"id", "_integer"}, {"photo", ""},       {"name", "_alpha_40"},
                                         {"qty", "_integer"}, {"first name", "_alpha_40"}, {"seen", "_date"}};
    const int id = insertRetrievedTable(dm, QStringLiteral("cust-omers"), QStringLiteral("shop"), cols);
    EXPECT_GT(id, 0);
    // The dash becomes an underscore in the logical name, while the physical name keeps the
    // spelling of the database. Field names are treated the same way, as "first name" shows.
    EXPECT_EQ(column(*dm.t_tabelle, "Nome"), QStringList{"cust_omers"});
    EXPECT_EQ(column(*dm.t_tabelle, "Nome_fisico"), QStringList{"cust-omers"});
    EXPECT_EQ(column(*dm.t_tabelle, "database"), QStringList{"shop"});
    EXPECT_EQ(fieldsOf(QStringLiteral("cust_omers")),
              (QStringList{"1 id id _integer", "2 name name _alpha_40", "3 qty qty _integer",
                           "4 first_name first name _alpha_40", "5 seen seen _date"}));
    EXPECT_EQ(column(*dm.t_modelli, "idmodello"), (QStringList{"_alpha_40", "_date", "_integer"}));
}

TEST_F(TableRetrieval, GetIsRefusedBeforeAnythingChanges)
{
    // This table causes the name clash in the second case, and its rows are the state that must
    // remain after each refusal.
    insertRetrievedTable(dm, QStringLiteral("orders"), QStringLiteral("shop"), {{"id", "_integer"}});
    struct Case {
        QString table;
        QList<RetrievedColumn> cols;
        QString message;
    };
    // Field names are compared after normalising, so "a b" and "a_b" clash as a_b. The long names
    // have 31 characters, one over the limit. The last case also names an unknown model, _new,
    // which must not be added before the refusal.
    const Case cases[] = {
        {QString(), {{"id", "_integer"}}, "Choose a table first"},
        {"orders", {{"id", "_integer"}}, "Table name orders already exists!"},
        {"t1", {{"a b", "_integer"}, {"a_b", "_integer"}}, "Field name a_b already exists!"},
        {QString(31, u'n'), {}, "Table name " + QString(31, u'n') + " is longer than 30 characters"},
        {"t2", {{QString(31, u'f'), "_new"}}, "Field name " + QString(31, u'f') + " is longer than 30 characters"},
    };
    for (const Case &c : cases) {
        try {
            insertRetrievedTable(dm, c.table, QStringLiteral("shop"), c.cols);
            // Records the failure without ending the test, so the remaining cases still run.
            ADD_FAILURE() << "not refused: " << c.message.toStdString();
        } catch (const RetrievalError &e) {
            EXPECT_EQ(e.message(), c.message);
        }
        EXPECT_EQ(allOf(*dm.t_tabelle, "Nome"), QStringList{"orders"});
        EXPECT_EQ(allOf(*dm.t_modelli, "idmodello"), QStringList{"_integer"});
        EXPECT_EQ(allOf(*dm.t_campi, "nomecampo"), QStringList{"id"});
    }
}

TEST_F(TableRetrieval, AColumnNameOfCodeIsStoredNormalised)
{
    // Each character other than a letter becomes one underscore here: the three after "a" give
    // "___", and the five after "x" give "_____". The database name of the field keeps the
    // original text.
    const QString evil = QStringLiteral("a\");system(\"touch x\");//");
    insertRetrievedTable(dm, QStringLiteral("t"), QStringLiteral("shop"), {{evil, "_integer"}});
    EXPECT_EQ(fieldsOf(QStringLiteral("t")), QStringList{"1 a___system__touch_x_____ " + evil + " _integer"});
}

TEST_F(TableRetrieval, AFailureHalfWayTakesBackEveryRowOfTheGet)
{
    // The third field is refused by its table.
    dm.t_campi->columnHooks(QStringLiteral("picture")).change = [](Table &t, int c) {
        // The hook lets _integer and _alpha_40 pass and throws at _memo, so two fields have been
        // accepted when the Get fails.
        if (t.value(c).toString() == QLatin1String("_memo"))
            throw TableError(QStringLiteral("refused"));
    };
    const QList<RetrievedColumn> cols = {{"id", "_integer"}, {"name", "_alpha_40"}, {"notes", "_memo"}};
    // The table's own error reaches the caller as it is, not turned into a RetrievalError.
    EXPECT_THROW(insertRetrievedTable(dm, QStringLiteral("customers"), QStringLiteral("shop"), cols), TableError);
    EXPECT_EQ(allOf(*dm.t_tabelle, "Nome"), QStringList{});
    EXPECT_EQ(allOf(*dm.t_campi, "nomecampo"), QStringList{});
    // _integer stays because it was there before the Get, while _alpha_40, which the Get needed
    // for its second field, must be gone again.
    EXPECT_EQ(allOf(*dm.t_modelli, "idmodello"), QStringList{"_integer"});
}

} // namespace
