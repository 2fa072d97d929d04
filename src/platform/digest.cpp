// MD5 (RFC 1321). Our own implementation: the validity check of every
// program cache digests the whole definition script, so this is on the path
// of every cached load. The round functions are arranged so that the terms
// that do not depend on the previous step's result (message word, constant,
// the parts of F and G that use the older words) are added off the chain of
// dependent steps, which is what bounds MD5's speed.
#include "platform/digest.h"

#include "platform/file_util.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace kv {

namespace {

// Takes input in pieces of any size through add; hex then ends the message and formats state_.
// Between calls have_ is below 64 and equals total_ % 64, and buf_ holds that many bytes still
// waiting for a full block. hex pads through add and so changes the state: an object gives one
// digest, and nothing may be added after it.
class Md5 {
public:
    void add(const unsigned char *p, std::size_t n)
    {
        total_ += n;
        if (have_ > 0) {
            // A block begun by an earlier call is filled first. With have_ = 60 and n = 10, k is
            // 4: the block is digested and the other 6 bytes go on below. If the block is still
            // short, the input is used up.
            const std::size_t k = std::min<std::size_t>(64 - have_, n);
            std::memcpy(buf_ + have_, p, k);
            have_ += k;
            p += k;
            n -= k;
            if (have_ < 64)
                return;
            blocks(buf_, 1);
            have_ = 0;
        }
        // Whole blocks are digested where they lie, without a copy through buf_. For n = 200 that
        // is 3 blocks, or 192 bytes, which leaves 8 for the buffer.
        if (n >= 64) {
            blocks(p, n / 64);
            p += n / 64 * 64;
            n %= 64;
        }
        // have_ is 0 here, so the tail of at most 63 bytes starts at the front of buf_.
        if (n > 0) {
            std::memcpy(buf_, p, n);
            have_ = n;
        }
    }
    void add(const QByteArray &bytes) { add(reinterpret_cast<const unsigned char *>(bytes.constData()), std::size_t(bytes.size())); }

    // The digest's 16 bytes as 32 upper-case hexadecimal digits.
    QString hex()
    {
        // Taken before the padding, because add counts the padding bytes in total_ too.
        const std::uint64_t bits = total_ * 8;
        static const unsigned char pad[64] = {0x80};
        // One 0x80 byte and then zeros, up to 8 bytes short of a block end. have_ = 3 takes 53
        // bytes; have_ = 56 has no room left for the length and takes 64, running into a further
        // block. The count stays within 1 to 64, so pad is long enough.
        add(pad, have_ < 56 ? 56 - have_ : 120 - have_);
        unsigned char len[8];
        for (int i = 0; i < 8; ++i)
            len[i] = static_cast<unsigned char>(bits >> (8 * i));
        // The length goes in low byte first. These 8 bytes fill the block exactly, so add digests
        // it and state_ is final.
        add(len, 8);
        static const char digits[] = "0123456789ABCDEF";
        QString out(32, Qt::Uninitialized);
        QChar *o = out.data();
        for (int w = 0; w < 4; ++w)
            for (int i = 0; i < 4; ++i) {
                // Each word gives its lowest byte first: 0x67452301 would come out as 01234567.
                const unsigned byte = (state_[w] >> (8 * i)) & 0xFF;
                *o++ = QLatin1Char(digits[byte >> 4]);
                *o++ = QLatin1Char(digits[byte & 15]);
            }
        return out;
    }

private:
    // c must lie within 1 to 31, since a shift by 32 is undefined; the steps below use 4 to 23.
    static std::uint32_t rotl(std::uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }
    static std::uint32_t word(const unsigned char *p)
    {
        // Built byte by byte, so neither the alignment of p nor the machine's byte order matters:
        // 01 02 03 04 gives 0x04030201. The casts come before the shifts to keep a high top byte
        // out of the sign bit of an int.
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    }

    void blocks(const unsigned char *p, std::size_t n)
    {
        std::uint32_t a0 = state_[0], b0 = state_[1], c0 = state_[2], d0 = state_[3];
        for (; n > 0; --n, p += 64) {
            std::uint32_t m[16];
            for (int i = 0; i < 16; ++i)
                m[i] = word(p + 4 * i);
            // The steps work on copies, because the values from before the block are added back
            // after its 64 steps. The sums are where the next block starts.
            std::uint32_t a = a0, b = b0, c = c0, d = d0;
// F = (b & c) | (~b & d); G = (b & d) | (c & ~d), whose two halves share no
// bit, so they are added one at a time; H = b ^ c ^ d; I = c ^ (b | ~d).
#define KV_F(a, b, c, d, k, s, t) a += (d ^ (b & (c ^ d))) + (m[k] + t); a = rotl(a, s) + b;
// A set bit of d selects b and a clear one selects c, so the two sums never carry into each other
// and adding equals or-ing.
#define KV_G(a, b, c, d, k, s, t) a += (c & ~d) + (m[k] + t); a += b & d; a = rotl(a, s) + b;
#define KV_H(a, b, c, d, k, s, t) a += (b ^ c ^ d) + (m[k] + t); a = rotl(a, s) + b;
#define KV_I(a, b, c, d, k, s, t) a += (c ^ (b | ~d)) + (m[k] + t); a = rotl(a, s) + b;
            // Each step changes the variable named first, which the next step takes as its b;
            // hence the names rotate and the order is fixed. For step i of a round, counted from
            // 0, the message word is i in F, 5i + 1 in G, 3i + 5 in H and 7i in I, all modulo 16.
            KV_F(a, b, c, d, 0, 7, 0xd76aa478u) KV_F(d, a, b, c, 1, 12, 0xe8c7b756u)
            KV_F(c, d, a, b, 2, 17, 0x242070dbu) KV_F(b, c, d, a, 3, 22, 0xc1bdceeeu)
            KV_F(a, b, c, d, 4, 7, 0xf57c0fafu) KV_F(d, a, b, c, 5, 12, 0x4787c62au)
            KV_F(c, d, a, b, 6, 17, 0xa8304613u) KV_F(b, c, d, a, 7, 22, 0xfd469501u)
            KV_F(a, b, c, d, 8, 7, 0x698098d8u) KV_F(d, a, b, c, 9, 12, 0x8b44f7afu)
            KV_F(c, d, a, b, 10, 17, 0xffff5bb1u) KV_F(b, c, d, a, 11, 22, 0x895cd7beu)
            KV_F(a, b, c, d, 12, 7, 0x6b901122u) KV_F(d, a, b, c, 13, 12, 0xfd987193u)
            KV_F(c, d, a, b, 14, 17, 0xa679438eu) KV_F(b, c, d, a, 15, 22, 0x49b40821u)
            KV_G(a, b, c, d, 1, 5, 0xf61e2562u) KV_G(d, a, b, c, 6, 9, 0xc040b340u)
            KV_G(c, d, a, b, 11, 14, 0x265e5a51u) KV_G(b, c, d, a, 0, 20, 0xe9b6c7aau)
            KV_G(a, b, c, d, 5, 5, 0xd62f105du) KV_G(d, a, b, c, 10, 9, 0x02441453u)
            KV_G(c, d, a, b, 15, 14, 0xd8a1e681u) KV_G(b, c, d, a, 4, 20, 0xe7d3fbc8u)
            KV_G(a, b, c, d, 9, 5, 0x21e1cde6u) KV_G(d, a, b, c, 14, 9, 0xc33707d6u)
            KV_G(c, d, a, b, 3, 14, 0xf4d50d87u) KV_G(b, c, d, a, 8, 20, 0x455a14edu)
            KV_G(a, b, c, d, 13, 5, 0xa9e3e905u) KV_G(d, a, b, c, 2, 9, 0xfcefa3f8u)
            KV_G(c, d, a, b, 7, 14, 0x676f02d9u) KV_G(b, c, d, a, 12, 20, 0x8d2a4c8au)
            KV_H(a, b, c, d, 5, 4, 0xfffa3942u) KV_H(d, a, b, c, 8, 11, 0x8771f681u)
            KV_H(c, d, a, b, 11, 16, 0x6d9d6122u) KV_H(b, c, d, a, 14, 23, 0xfde5380cu)
            KV_H(a, b, c, d, 1, 4, 0xa4beea44u) KV_H(d, a, b, c, 4, 11, 0x4bdecfa9u)
            KV_H(c, d, a, b, 7, 16, 0xf6bb4b60u) KV_H(b, c, d, a, 10, 23, 0xbebfbc70u)
            KV_H(a, b, c, d, 13, 4, 0x289b7ec6u) KV_H(d, a, b, c, 0, 11, 0xeaa127fau)
            KV_H(c, d, a, b, 3, 16, 0xd4ef3085u) KV_H(b, c, d, a, 6, 23, 0x04881d05u)
            KV_H(a, b, c, d, 9, 4, 0xd9d4d039u) KV_H(d, a, b, c, 12, 11, 0xe6db99e5u)
            KV_H(c, d, a, b, 15, 16, 0x1fa27cf8u) KV_H(b, c, d, a, 2, 23, 0xc4ac5665u)
            KV_I(a, b, c, d, 0, 6, 0xf4292244u) KV_I(d, a, b, c, 7, 10, 0x432aff97u)
            KV_I(c, d, a, b, 14, 15, 0xab9423a7u) KV_I(b, c, d, a, 5, 21, 0xfc93a039u)
            KV_I(a, b, c, d, 12, 6, 0x655b59c3u) KV_I(d, a, b, c, 3, 10, 0x8f0ccc92u)
            KV_I(c, d, a, b, 10, 15, 0xffeff47du) KV_I(b, c, d, a, 1, 21, 0x85845dd1u)
            KV_I(a, b, c, d, 8, 6, 0x6fa87e4fu) KV_I(d, a, b, c, 15, 10, 0xfe2ce6e0u)
            KV_I(c, d, a, b, 6, 15, 0xa3014314u) KV_I(b, c, d, a, 13, 21, 0x4e0811a1u)
            KV_I(a, b, c, d, 4, 6, 0xf7537e82u) KV_I(d, a, b, c, 11, 10, 0xbd3af235u)
            KV_I(c, d, a, b, 2, 15, 0x2ad7d2bbu) KV_I(b, c, d, a, 9, 21, 0xeb86d391u)
#undef KV_F
#undef KV_G
#undef KV_H
#undef KV_I
            a0 += a;
            b0 += b;
            c0 += c;
            d0 += d;
        }
        state_[0] = a0;
        state_[1] = b0;
        state_[2] = c0;
        state_[3] = d0;
    }

    // The start values MD5 prescribes. The type must be unsigned and 32 bits wide, as the sums
    // rely on wrapping.
    std::uint32_t state_[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
    std::uint64_t total_ = 0;
    unsigned char buf_[64] = {};
    std::size_t have_ = 0;
};

} // namespace

// Empty input is valid and gives D41D8CD98F00B204E9800998ECF8427E.
QString md5Hex(const QByteArray &bytes)
{
    Md5 m;
    m.add(bytes);
    return m.hex();
}

QString md5OfFile(const QString &path)
{
    QFile f(path);
    // Checked before the open, so a folder is refused here too, with the same message as a missing
    // file.
    if (!QFileInfo(path).isFile())
        throw FileError(QStringLiteral("Cannot open file \"%1\": the file does not exist").arg(path));
    // Unbuffered: the chunks go straight from the file into our buffer.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw FileError(QStringLiteral("Cannot open file \"%1\": %2").arg(path, f.errorString()));
    Md5 m;
    // A multiple of 64, so full chunks pass through add as 4096 whole blocks each. A shorter read
    // is fine too, as add carries the remainder over.
    constexpr qint64 kChunk = 256 * 1024;
    QByteArray buf(kChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 n = f.read(buf.data(), kChunk);
        // Must come before the cast to size_t below, which would turn -1 into a huge length.
        if (n < 0)
            throw FileError(QStringLiteral("Cannot read file \"%1\": %2").arg(path, f.errorString()));
        if (n == 0)
            break;
        m.add(reinterpret_cast<const unsigned char *>(buf.constData()), std::size_t(n));
    }
    return m.hex();
}

} // namespace kv
