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
        // listen and ends at once, and the next port is tried.
        for (int attempt = 0; attempt < 5; ++attempt) {
            port = freeLoopbackPort();
            proc.setProgram(php);
            proc.setArguments({QStringLiteral("-S"), QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("-t"), folder});
            proc.setProcessChannelMode(QProcess::MergedChannels);
            proc.start();
            if (!proc.waitForStarted(5000))
                return false;
            bool up = false;
            for (int i = 0; i < 100 && !up && proc.state() == QProcess::Running; ++i) {
                up = acceptsConnections(port);
                if (!up)
                    QThread::msleep(50);
            }
            if (up && !proc.waitForFinished(300))
                return true;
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
