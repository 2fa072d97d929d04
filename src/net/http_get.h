// HTTP GET for the development web script of the runtime. The query may
// carry a database user and password, so: every value is percent-encoded,
// plain http goes only to a loopback host (elsewhere https), redirects are
// not followed, the answer has a time limit and a size cap, and no error
// message holds the query (Qt's own error texts hold the whole address).
#pragma once

#include "platform/error.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace kv {

class HttpError : public Error {
public:
    using Error::Error;
};

using HttpQuery = QList<QPair<QString, QString>>;

struct HttpLimits {
    int timeoutMs = 30000;
    qint64 maxBytes = qint64(64) * 1024 * 1024;
};

// server: "http://host[:port]" or "https://..." (a trailing "/" or path is
// dropped); path: "/folder/script.php"; the query's keys and values in
// their order, each as code-page bytes percent-encoded (unreserved
// characters only stay as they are). Throws HttpError for a server that is
// not http or https, or plain http to a host other than a loopback one.
QUrl buildHttpUrl(const QString &server, const QString &path, const HttpQuery &query);

// "host:port/path" of an address, never its query: what messages name.
QString httpPlace(const QUrl &url);

// True for "localhost", 127.0.0.0/8 and ::1.
bool isLoopbackHost(const QString &host);

// Sends the GET and waits for the whole answer while events are processed
// (user input excluded). Throws HttpError naming host, path and what went
// wrong: no connection, time limit, a status other than 2xx (a redirect
// among them), an answer over the cap.
QByteArray httpGet(const QUrl &url, const HttpLimits &limits = {});

} // namespace kv
