// Errors of the script readers: the message with file, line and statement.
#include "repository/text/script_text.h"

namespace kv {

// --- errors -----------------------------------------------------------------

static std::string errorText(const QString &msg, const QString &file, int line, const QString &stmt)
{
    QString t = msg;
    if (!file.isEmpty() || line > 0) {
        t += QStringLiteral("\nin ");
        t += file.isEmpty() ? QStringLiteral("script") : file;
        if (line > 0)
            t += QStringLiteral(", line ") + QString::number(line);
    }
    if (!stmt.isEmpty()) {
        // Only the text shown is cut to 300 characters; the constructor keeps the whole statement
        // in stmt.
        QString s = stmt.left(300);
        if (stmt.size() > 300)
            s += QStringLiteral("...");
        t += QStringLiteral(": ") + s;
    }
    return t.toStdString();
}

ScriptError::ScriptError(const QString &message) : Error(message) {}

ScriptError::ScriptError(const QString &message, const QString &file, int line, const QString &statement)
    : Error(errorText(message, file, line, statement), message), fil(file), stmt(statement), lin(line)
{
}

ScriptError ScriptError::at(const QString &file, int line, const QString &statement) const
{
    // Builds a new error and leaves this one unchanged; the given place replaces any it had.
    return ScriptError(message(), file, line, statement);
}

} // namespace kv
