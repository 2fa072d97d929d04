// INI files with the semantics of the Windows profile functions: sections and
// keys compared ignoring case, values stripped of blanks and of one pair of
// enclosing double quotes, writes that replace a key in place or add it at
// the end of its section. Every line the program does not change keeps its
// bytes, its position and its own line end. The file is bytes in the
// single-byte code page.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace kv {

class IniFile {
public:
    // Reads path; a file that does not exist is an empty INI file (created
    // by the first write). A file that exists but cannot be read is also
    // empty for reading, but refuses to be written over (FileError).
    explicit IniFile(const QString &path);
    // An INI file held in memory only (writes never reach a disk file).
    static IniFile fromBytes(const QByteArray &bytes);

    const QString &fileName() const { return m_path; }
    // Text of the error met when the file was read; empty when none.
    const QString &loadError() const { return m_loadError; }

    // --- reading ------------------------------------------------------------
    QString readString(const QString &section, const QString &key,
                       const QString &defaultValue = QString()) const;
    // Decimal with an optional sign, or hexadecimal as "$1F" / "0x1F"; any
    // other text (or a number beyond 32 bits) gives defaultValue.
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    // A number other than 0 is true; any text that is not a number gives
    // defaultValue.
    bool readBool(const QString &section, const QString &key, bool defaultValue) const;
    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    // Keys of the section in file order, each once, as spelled in the file.
    QStringList readSection(const QString &section) const;
    // "key=value" per key of the section, the value as readString gives it.
    QStringList readSectionValues(const QString &section) const;
    // Section names in file order, each once.
    QStringList readSections() const;

    // --- writing (each write is saved at once unless auto-flush is off) -----
    // Line breaks in section, key or value are turned into blanks, because a
    // value must stay on its own line.
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);
    void eraseSection(const QString &section);
    void deleteKey(const QString &section, const QString &key);

    // When off, writes only change the memory copy until flush().
    void setAutoFlush(bool on) { m_autoFlush = on; }
    bool autoFlush() const { return m_autoFlush; }
    bool isModified() const { return m_modified; }
    // Saves the file atomically when it was changed. Throws FileError.
    void flush();
    // Reads the file again, dropping unsaved changes.
    void reload();

    QByteArray toBytes() const;

    // Defers saving to the end of a group of writes; saves once when the
    // outermost group ends (errors of that save are reported by flush(),
    // which the group's owner may call before the end).
    class Batch {
    public:
        explicit Batch(IniFile &ini);
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;
        // Ends the group now and saves; throws FileError.
        void commit();
    private:
        IniFile *m_ini;
        bool m_was;
    };

private:
    IniFile() = default;
    struct Line {
        QString text;
        QByteArray eol;
    };
    void parse(const QByteArray &bytes);
    int findSection(const QString &section) const;
    int sectionEnd(int header) const;
    int findKey(int header, const QString &key) const;
    QByteArray defaultEol() const;
    void changed();
    // Parsed view of the lines (kinds, names, section bounds, first key of
    // each name), built on first use after a change and shared by copies.
    struct Index;
    const Index &index() const;
    void invalidate() { m_index.reset(); }

    QString m_path;
    QString m_loadError;
    std::vector<Line> m_lines;
    bool m_autoFlush = true;
    bool m_modified = false;
    bool m_readFailed = false;
    mutable std::shared_ptr<const Index> m_index;
};

} // namespace kv
