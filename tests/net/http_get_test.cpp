// HTTP GET against php's built-in server on a folder the test writes: the
// query's order and encoding as PHP sees it, the refusals before any
// request, and every failure as an error naming host and path only.
#include "net/http_get.h"
#include "support/php_server.h"

#include "platform/console_process.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv;

namespace {

// One PHP server and one temporary folder serve the whole suite through the static members, so the
// tests share the script and its log. A null server means that PHP is not available, and SetUp
// then skips the test. What keeps the tests apart is the removal of the log before each of them.
class HttpGet : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const QString php = phpExecutable();
        if (php.isEmpty())
            return;
        root = new QTemporaryDir;
        QDir(root->path()).mkpath(QStringLiteral("q7"));
        QFile::copy(QStringLiteral(KV_FIXTURES "/devinfo/q7/q7devinfo.php"), root->filePath(QStringLiteral("q7/q7devinfo.php")));
        server = new kvtest::PhpServer(root->path());
        if (!server->start(php)) {
            // SetUp tests only this pointer, so a server that did not start must not stay set. The
            // folder is kept and goes in TearDownTestSuite.
            delete server;
            server = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        // The server goes before the folder it was started on. After an early return in
        // SetUpTestSuite both pointers are null, and deleting null does nothing.
        delete server;
        server = nullptr;
        delete root;
        root = nullptr;
    }
    void SetUp() override
    {
        // This check must come first: logFile() uses root, which is null when no PHP was found.
        if (!server)
            GTEST_SKIP() << "no php built-in server";
        // An old log would let lastRequest() return the request of an earlier test.
        QFile::remove(logFile());
    }
    static QString logFile() { return root->filePath(QStringLiteral("q7/log.json")); }
    // Reads the log as one JSON object per line and returns the last. Without trimmed() a closing
    // line break would make the last piece empty, and the result would be an empty object.
    static QJsonObject lastRequest()
    {
        QFile f(logFile());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().trimmed().split('\n');
        return QJsonDocument::fromJson(lines.last()).object();
    }
    static QUrl url(const HttpQuery &q)
    {
        return buildHttpUrl(server->base(), QStringLiteral("/q7/q7devinfo.php"), q);
    }
    // The error text of a GET that must fail.
    static QString failure(const HttpQuery &q, const HttpLimits &limits = {})
    {
        try {
            httpGet(url(q), limits);
        } catch (const HttpError &e) {
            return e.message();
        }
        // ADD_FAILURE marks the test as failed and goes on, so it may stand in a function that
        // returns a value, where FAIL() would not compile.
        ADD_FAILURE() << "the GET went through";
        return {};
    }

    static QTemporaryDir *root;
    static kvtest::PhpServer *server;
};
QTemporaryDir *HttpGet::root = nullptr;
kvtest::PhpServer *HttpGet::server = nullptr;

// Each mark in here means something in a URL: a bare & would start a new key, # would end the
// query, and PHP would read + as a space.
const QString kSecret = QStringLiteral("a b&c#d=e+%");

TEST_F(HttpGet, KeysKeepTheirOrderAndValuesArriveIntact)
{
    const HttpQuery q = {{QStringLiteral("dbinfo"), QStringLiteral("1")},
                         {QStringLiteral("uid"), QStringLiteral("o'neil \"x\"")},
                         {QStringLiteral("pswd"), kSecret},
                         {QStringLiteral("dbname"), QString(QChar(0xE9))}};
    EXPECT_TRUE(httpGet(url(q)).contains("DATAPACKET"));
    const QJsonObject logged = lastRequest();
    const QString query = logged.value(QStringLiteral("query")).toString();
    // Order can only be seen in the raw query, since QJsonObject sorts its keys.
    EXPECT_TRUE(query.startsWith(QStringLiteral("dbinfo=1&uid=")));
    EXPECT_TRUE(query.contains(QStringLiteral("pswd=a%20b%26c%23d%3De%2B%25"))) << query.toStdString();
    const QJsonObject get = logged.value(QStringLiteral("get")).toObject();
    EXPECT_EQ(get.value(QStringLiteral("uid")).toString(), QStringLiteral("o'neil \"x\""));
    EXPECT_EQ(get.value(QStringLiteral("pswd")).toString(), kSecret);
    // An unescaped & in the password would have made a fifth key.
    EXPECT_EQ(get.keys().size(), 4);
    // Code-page bytes: 0xE9 arrives as one byte (not valid UTF-8, so JSON
    // gives up on it; the raw query shows it).
    EXPECT_TRUE(query.endsWith(QStringLiteral("dbname=%E9")));
}

TEST_F(HttpGet, FailuresAreErrorsThatNeverShowTheQuery)
{
    struct Case {
        QString mode;
        QString expected;
    };
    // Host, port and path without scheme or query. The messages are compared whole, so one word of
    // the query in them fails the test.
    const QString place = QStringLiteral("127.0.0.1:%1/q7/q7devinfo.php").arg(server->port);
    const Case cases[] = {
        {QStringLiteral("status404"), place + QStringLiteral(" answered with HTTP status 404")},
        {QStringLiteral("status500"), place + QStringLiteral(" answered with HTTP status 500")},
        {QStringLiteral("redirect"), place + QStringLiteral(" answered with HTTP status 302")},
        {QStringLiteral("big"), QStringLiteral("The answer of ") + place + QStringLiteral(" is larger than 100000 bytes")},
        {QStringLiteral("sleep"), QStringLiteral("No answer from ") + place + QStringLiteral(" within 1 s")},
    };
    // The limits fix the numbers in the expected texts: 100000 bytes, and 1000 ms shown as "1 s".
    HttpLimits limits;
    limits.maxBytes = 100000;
    limits.timeoutMs = 1000;
    for (const Case &c : cases) {
        const QString text = failure({{QStringLiteral("mode"), c.mode}, {QStringLiteral("pswd"), kSecret}}, limits);
        EXPECT_EQ(text, c.expected) << c.mode.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("pswd")));
    }
    // Exactly at the cap is still an answer.
    limits.timeoutMs = 10000;
    EXPECT_EQ(httpGet(url({{QStringLiteral("mode"), QStringLiteral("big")}, {QStringLiteral("size"), QStringLiteral("100000")}}), limits).size(), 100000);

    // A port nobody listens on.
    const int unused = kvtest::freeLoopbackPort();
    try {
        httpGet(buildHttpUrl(QStringLiteral("http://127.0.0.1:%1").arg(unused), QStringLiteral("/q7/q7devinfo.php"),
                             {{QStringLiteral("pswd"), kSecret}}));
        ADD_FAILURE() << "no server there";
    } catch (const HttpError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("No answer from 127.0.0.1:%1/q7/q7devinfo.php: connection refused").arg(unused));
    }
}

TEST(HttpUrl, PlainHttpOnlyToThisMachine)
{
    // The last name begins with "localhost" but is another host, so comparing only the start of
    // the name would wrongly accept it.
    EXPECT_TRUE(isLoopbackHost(QStringLiteral("localhost")));
    EXPECT_TRUE(isLoopbackHost(QStringLiteral("127.0.0.2")));
    EXPECT_TRUE(isLoopbackHost(QStringLiteral("::1")));
    EXPECT_FALSE(isLoopbackHost(QStringLiteral("192.168.1.4")));
    EXPECT_FALSE(isLoopbackHost(QStringLiteral("localhost.example.com")));

    // The base ends in a slash and the path begins with one; the result has a single slash between
    // them.
    const QUrl ok = buildHttpUrl(QStringLiteral("http://localhost/"), QStringLiteral("/q7/q7devinfo.php"),
                                 {{QStringLiteral("a"), QStringLiteral("x y")}});
    EXPECT_EQ(ok.toString(QUrl::FullyEncoded), QStringLiteral("http://localhost/q7/q7devinfo.php?a=x%20y"));
    EXPECT_EQ(httpPlace(ok), QStringLiteral("localhost/q7/q7devinfo.php"));
    EXPECT_NO_THROW(buildHttpUrl(QStringLiteral("https://dev.example.com:8443"), QStringLiteral("/p"), {}));
    // Refused in turn for plain http to another machine, a scheme other than http or https, no
    // scheme at all, and an empty address.
    const QString refused[] = {QStringLiteral("http://dev.example.com"), QStringLiteral("ftp://localhost"),
                               QStringLiteral("localhost"), QString()};
    for (const QString &server : refused)
        EXPECT_THROW(buildHttpUrl(server, QStringLiteral("/p"), {{QStringLiteral("pswd"), kSecret}}), HttpError)
            << server.toStdString();
}

} // namespace
