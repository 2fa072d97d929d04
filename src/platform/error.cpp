/*
 * Builds each error with its text held twice, as UTF-8 for what() and as QString for message();
 * the protected constructor lets a subclass make the two differ.
 */
#include "platform/error.h"

namespace kv {

Error::Error(const QString &message) : std::runtime_error(message.toStdString()), message_(message) {}

Error::Error(const std::string &message) : std::runtime_error(message), message_(QString::fromStdString(message)) {}

Error::Error(const char *message) : std::runtime_error(message), message_(QString::fromUtf8(message)) {}

Error::Error(const std::string &whole, const QString &message) : std::runtime_error(whole), message_(message) {}

QString Error::text() const { return QString::fromUtf8(what()); }

} // namespace kv
