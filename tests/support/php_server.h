// php's built-in web server on a free loopback port, serving a folder the
// test has written; stopped by its process id when the object goes.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kvtest {

// A port nobody listens on right now (the kernel's choice for port 0).
inline int freeLoopbackPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    int port = -1;
    if (::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

inline bool acceptsConnections(int port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    const bool ok = ::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

// The body of GET path from the server on port (empty when none answers).
inline QByteArray plainGet(int port, const QByteArray &path)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    QByteArray answer;
    if (::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) {
        const QByteArray request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
        if (::send(s, request.constData(), size_t(request.size()), 0) == request.size()) {
            char buf[4096];
            ssize_t n;
            while ((n = ::recv(s, buf, sizeof buf, 0)) > 0)
                answer.append(buf, qsizetype(n));
        }
    }
    ::close(s);
    return answer;
}

class PhpServer {
public:
    // root: the folder served (document root).
    explicit PhpServer(const QString &root) : folder(root) {}
    ~PhpServer() { stop(); }

    // Starts php -S 127.0.0.1:<free port>; false when php is missing or
    // the server does not come up within five seconds.
    bool start(const QString &php)
    {
        // Another test may take the same free port first: php then fails to
        // listen, and the server that answers is not ours. A token file in
        // our folder tells them apart; the next port is tried.
        const QByteArray token = QByteArray::number(qint64(::getpid())) + '-' + QByteArray::number(quintptr(this));
        {
            QFile f(folder + QStringLiteral("/kvtoken.txt"));
            if (!f.open(QIODevice::WriteOnly) || f.write(token) != token.size())
                return false;
        }
        for (int attempt = 0; attempt < 5; ++attempt) {
            port = freeLoopbackPort();
            proc.setProgram(php);
            proc.setArguments({QStringLiteral("-S"), QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("-t"), folder});
            proc.setProcessChannelMode(QProcess::MergedChannels);
            proc.start();
            if (!proc.waitForStarted(5000))
                return false;
            for (int i = 0; i < 200 && proc.state() == QProcess::Running; ++i) {
                if (acceptsConnections(port)) {
                    if (plainGet(port, "/kvtoken.txt").endsWith(token))
                        return true;
                    break;
                }
                QThread::msleep(50);
            }
            stop();
        }
        return false;
    }
    void stop()
    {
        const qint64 pid = proc.processId();
        if (pid > 0 && proc.state() != QProcess::NotRunning) {
            ::kill(pid_t(pid), SIGTERM);
            if (!proc.waitForFinished(3000)) {
                ::kill(pid_t(pid), SIGKILL);
                proc.waitForFinished(3000);
            }
        }
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }

    QString folder;
    int port = -1;
    QProcess proc;
};

} // namespace kvtest
