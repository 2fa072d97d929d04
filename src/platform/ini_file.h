// INI files with the semantics of the Windows profile functions: sections and
// keys compared ignoring case, values stripped of blanks and of one pair of
// enclosing double quotes, writes that replace a key in place or add it at
// the end of its section. Every line the program does not change keeps its
// bytes, its position and its own line end. The file is bytes in the
// single-byte code page.
//
// The lines are held section by section, each section with a table of its
// keys, and every write keeps that index up to date as it goes (per write,
// inside an IniFile::Batch or not): rewriting an existing key or adding a
// new one to a section costs a look-up and the section's trailing blank
// lines, adding a section a look-up, erasing a section (with all its
// repeats) or deleting a key one pass over the sections or over that
// section. Only odd names that make a written line parse as another kind
// (a key beginning with "[") index the file again. Saving writes the whole
// file: with auto-flush on that happens per write, so group many writes in
// a Batch.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QHash>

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
    enum class Kind { Other, Section, Key };
    // One line as read, with what it declares.
    struct Line {
        QString text;
        QByteArray eol;
        Kind kind = Kind::Other;
        QString name;           // section name or key, trimmed
        qsizetype valuePos = 0; // where a key's value begins in text
    };
    // The lines before the first section header (the first block), or a
    // header with the lines up to the next one.
    struct Block {
        std::vector<Line> lines;
        QString folded;                 // the section name, case-folded
        QHash<QString, int> keys;       // folded key -> its first key line
    };
    static Line parsedLine(QString text, QByteArray eol, bool first);
    void parse(const QByteArray &bytes);
    void build(std::vector<Line> &&lines);
    void reindex();
    void indexSections();
    static void indexKeys(Block &block);
    int findSection(const QString &section) const;
    int findKey(int block, const QString &key) const;
    bool empty() const;
    QByteArray defaultEol() const;
    void changed();

    QString m_path;
    QString m_loadError;
    std::vector<Block> m_blocks = std::vector<Block>(1);
    QHash<QString, int> m_sections; // folded name -> its first block
    bool m_autoFlush = true;
    bool m_modified = false;
    bool m_readFailed = false;
};

} // namespace kv
