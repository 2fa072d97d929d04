// A really full file system for write tests: a small tmpfs mounted for one
// test (as root, else inside a user and mount namespace of its own), filled
// by a filler file until exactly the chosen number of bytes is free. It is
// unmounted when the object goes, also when the test fails. Where no tmpfs
// can be mounted, skipReason() says why and the test skips.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <map>
#include <string>

namespace kvtest {

class FullDisk {
public:
    static constexpr long long kPage = 4096;

    explicit FullDisk(long long sizeBytes = 2 * 1024 * 1024)
    {
        if (!m_point.isValid()) {
            m_skip = "no temporary folder for the mount point";
            return;
        }
        m_native = QFile::encodeName(m_point.path());
        const std::string options = "size=" + std::to_string(sizeBytes) + ",mode=0755";
        if (tryMount(options))
            return;
        const int asRoot = errno;
        if (enterOwnNamespaces() && tryMount(options))
            return;
        m_skip = "cannot mount a tmpfs: " + std::string(std::strerror(asRoot))
            + " as this user, and no user namespace (" + m_namespaceWhy + ")";
    }
    ~FullDisk()
    {
        if (m_mounted) {
            if (m_filler >= 0)
                ::close(m_filler);
            if (::umount2(m_native.constData(), MNT_DETACH) != 0)
                std::fprintf(stderr, "cannot unmount %s: %s\n", m_native.constData(), std::strerror(errno));
        }
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    bool mounted() const { return m_mounted; }
    const std::string &skipReason() const { return m_skip; }
    // The mounted folder, ending with "/".
    QString path() const { return m_point.path() + QLatin1Char('/'); }

    // Grows (or shrinks) the filler so that exactly freeBytes are left;
    // freeBytes is rounded down to whole pages, the unit tmpfs counts in.
    // False when the file system would not fill.
    bool leaveFree(long long freeBytes)
    {
        if (m_filler < 0) {
            const QByteArray name = m_native + "/.filler";
            m_filler = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (m_filler < 0)
                return false;
            // Hidden from listings of the folders the tests compare.
            ::unlink(name.constData());
        }
        const QByteArray page(int(kPage), 'f');
        long long size = ::lseek(m_filler, 0, SEEK_END);
        while (::write(m_filler, page.constData(), size_t(kPage)) == kPage)
            size += kPage;
        if (errno != ENOSPC)
            return false;
        size = ::lseek(m_filler, 0, SEEK_END);
        const long long give = freeBytes / kPage * kPage;
        size -= size % kPage;
        if (give > size || ::ftruncate(m_filler, size - give) != 0)
            return false;
        return freeNow() == give;
    }
    long long freeNow() const
    {
        struct statvfs s {};
        if (::statvfs(m_native.constData(), &s) != 0)
            return -1;
        return (long long)s.f_bavail * (long long)s.f_frsize;
    }

private:
    bool tryMount(const std::string &options)
    {
        m_mounted = ::mount("tmpfs", m_native.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
        return m_mounted;
    }
    // What `unshare -rm` does: this process becomes root of a user namespace
    // of its own with a private mount table. Works only while the process
    // has one thread.
    bool enterOwnNamespaces()
    {
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            m_namespaceWhy = std::strerror(errno);
            return false;
        }
        const auto put = [](const char *file, const std::string &text) {
            const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
            if (fd < 0)
                return false;
            const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
            ::close(fd);
            return ok;
        };
        put("/proc/self/setgroups", "deny");
        if (!put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n")
            || !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n")) {
            m_namespaceWhy = "cannot map the user";
            return false;
        }
        return true;
    }

    QTemporaryDir m_point;
    QByteArray m_native;
    bool m_mounted = false;
    int m_filler = -1;
    std::string m_skip;
    std::string m_namespaceWhy;
};

// A file's size and digest, short enough to show in a failed comparison.
inline std::string fileSummary(const QByteArray &bytes)
{
    return std::to_string(bytes.size()) + " bytes, sha1 "
        + QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().toStdString();
}

// Every file under root, in all sub-folders and hidden ones included, by its
// path relative to root, with fileSummary of its bytes.
inline std::map<std::string, std::string> snapshot(const QString &root)
{
    std::map<std::string, std::string> out;
    const QDir base(root);
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        out[base.relativeFilePath(path).toStdString()] =
            f.open(QIODevice::ReadOnly) ? fileSummary(f.readAll()) : std::string("<unreadable>");
    }
    return out;
}

} // namespace kvtest

// Skips the test with the reason when no full disk can be had.
#define KV_REQUIRE_FULL_DISK(disk)                                                \
    do {                                                                          \
        if (!(disk).mounted())                                                    \
            GTEST_SKIP() << "no size-limited tmpfs: " << (disk).skipReason();     \
    } while (0)
