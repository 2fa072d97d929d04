// The one base of the errors the platform and the repository throw: a
// message for the developer, kept as text and as what() (UTF-8). Each kind
// of error (table, file, process, script) is a subclass, so a caller catches
// exactly the kinds it handles.
#pragma once

#include <QString>

#include <stdexcept>
#include <string>

namespace kv {

class Error : public std::runtime_error {
public:
    explicit Error(const QString &message);
    explicit Error(const std::string &message);
    explicit Error(const char *message);
    // The message the error was made with; what() is the same text unless a
    // subclass adds to it (a script error adds the file, line and statement).
    const QString &message() const { return message_; }
    QString text() const;   // what() as QString

protected:
    // what() is whole; message is the part the error was made with.
    Error(const std::string &whole, const QString &message);

private:
    QString message_;
};

} // namespace kv
