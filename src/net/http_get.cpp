/*
 * Turns a configured server and a list of parameters into an address, then fetches it and hands
 * back the body of a 2xx answer. The http-or-https and loopback tests stand in buildHttpUrl alone;
 * httpGet requests whatever QUrl it is given without repeating them. httpGet blocks in a local
 * event loop, where the timer and the reply's signals collect the body and set flags. Once the
 * loop has ended, those flags, the status and the network error are turned into at most one
 * HttpError.
 */
#include "net/http_get.h"

#include "platform/text.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace kv {

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

QUrl buildHttpUrl(const QString &server, const QString &path, const HttpQuery &query)
{
    const QUrl base(server.trimmed(), QUrl::StrictMode);
    const QString scheme = base.scheme().toLower();
    // The scheme must be written out: "localhost:8080" parses as scheme "localhost" without a host
    // and is refused here.
    if (!base.isValid() || base.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw HttpError(QStringLiteral("The development server must be an http or https address: ") + server);
    if (scheme == QLatin1String("http") && !isLoopbackHost(base.host()))
        throw HttpError(QStringLiteral("The development server ") + base.host()
                        + QStringLiteral(" is not on this machine: use https, the request carries the database password"));
    QUrl url;
    url.setScheme(scheme);
    url.setHost(base.host());
    url.setPort(base.port());
    url.setPath(path);
    QByteArray q;
    for (const auto &[key, value] : query) {
        if (!q.isEmpty())
            q += '&';
        // Encoded by hand because QUrlQuery would encode UTF-8 bytes. An "&" inside a value
        // becomes %26 and cannot split the pair.
        q += encodeAnsi(key).toPercentEncoding() + '=' + encodeAnsi(value).toPercentEncoding();
    }
    if (!query.isEmpty())
        url.setQuery(QString::fromLatin1(q), QUrl::StrictMode);
    return url;
}

QString httpPlace(const QUrl &url)
{
    QString place = url.host();
    if (url.port() >= 0)
        place += QLatin1Char(':') + QString::number(url.port());
    return place + url.path();
}

namespace {

QString networkErrorName(QNetworkReply::NetworkError code)
{
    switch (code) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("connection refused");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("host not found");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("connection closed by the server");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("secure connection failed");
    default:
        break;
    }
    // valueToKey gives null for a code outside the enum; the number is shown then.
    const char *key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(code);
    return key ? QString::fromLatin1(key) : QStringLiteral("network error %1").arg(int(code));
}

} // namespace

QByteArray httpGet(const QUrl &url, const HttpLimits &limits)
{
    const QString place = httpPlace(url);
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    // The query carries credentials: never pass it on to another address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    QNetworkReply *reply = manager.get(request);
    QByteArray body;
    bool timedOut = false;
    bool tooLarge = false;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // The flag is set before abort(), which ends the reply and so the loop; the error code alone
    // would only say that the operation was cancelled.
    QObject::connect(&timer, &QTimer::timeout, reply, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        body += reply->readAll();
        if (body.size() > limits.maxBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (limits.timeoutMs >= 0)
        timer.start(limits.timeoutMs);
    // A reply already finished has no signal left to quit the loop, which would then wait forever.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();
    // Takes bytes that no readyRead announced and tests the cap again. An aborted reply is closed
    // and is not read.
    if (!tooLarge && reply->isOpen()) {
        body += reply->readAll();
        tooLarge = body.size() > limits.maxBytes;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError code = reply->error();
    reply->deleteLater();
    // The order matters: an aborted reply may already carry status 200, so the flags come first.
    // The status precedes the error code because Qt also reports a 404 as a network error, and the
    // number says more.
    if (tooLarge)
        throw HttpError(QStringLiteral("The answer of %1 is larger than %2 bytes").arg(place).arg(limits.maxBytes));
    if (timedOut)
        throw HttpError(QStringLiteral("No answer from %1 within %2 s").arg(place).arg(limits.timeoutMs / 1000.0));
    if (status != 0 && (status < 200 || status > 299))
        throw HttpError(QStringLiteral("%1 answered with HTTP status %2").arg(place).arg(status));
    if (code != QNetworkReply::NoError)
        throw HttpError(QStringLiteral("No answer from %1: %2").arg(place, networkErrorName(code)));
    if (status == 0)
        throw HttpError(QStringLiteral("No HTTP answer from %1").arg(place));
    return body;
}

} // namespace kv
