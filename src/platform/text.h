// Text of the definition scripts: the Windows single-byte code page decoded
// by a 256-entry table that maps every byte to one character and back, the
// trim rule (only characters up to 0x20), and line-end handling.
#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace kv {

// Markers that must survive a round trip as single characters.
inline constexpr QChar kFieldRefMark{0x7F};   // starts a field reference
inline constexpr QChar kFieldSepMark{0x81};   // view / field separator
inline constexpr QChar kIoRefMark{0x8F};      // starts an I/O reference
inline constexpr QChar kIoSepMark{0x90};      // protocol / resource separator
inline constexpr QChar kSection{0xA7};        // the section sign used in function names

// Bytes -> text: Windows-1252, with its five unassigned bytes (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) mapped to the code points of the same number.
QString decodeAnsi(const QByteArray &bytes);
// Bytes -> text with every lone CR and every lone LF made CR LF, in two
// passes over the bytes (a count of the line ends to change, then the
// decoding), whatever the line ends.
QString decodeAnsiToCrLf(const QByteArray &bytes);
// Text -> bytes; a character outside the code page becomes '?'.
QByteArray encodeAnsi(const QString &text);
// The bytes of text written to dst, which has room for text.size() bytes;
// returns the number written (fewer when a surrogate pair became one '?').
qsizetype encodeAnsiTo(QStringView text, char *dst);
// True when every character of text has a byte in the code page.
bool isAnsiEncodable(const QString &text);

// Removes leading and trailing characters <= 0x20 (not U+00A0 / U+0085).
QString trimBlanks(const QString &s);
QString trimLeftBlanks(const QString &s);
QString trimRightBlanks(const QString &s);

// Line ends: CR LF, lone CR and lone LF all become CR LF.
QString toCrLf(const QString &s);
// Splits at CR LF, CR or LF; a final line end gives no extra empty line.
QStringList splitLines(const QString &s);

} // namespace kv
