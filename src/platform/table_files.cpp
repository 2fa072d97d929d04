// Whole-table files: XML data packets and the binary form (being written).
#include "platform/table_impl.h"

namespace kv {

QByteArray Table::saveToXml() const { throw TableError(QStringLiteral("XML packets are not available yet")); }
void Table::loadFromXml(const QByteArray &) { throw TableError(QStringLiteral("XML packets are not available yet")); }
QByteArray Table::saveToBinary() const { throw TableError(QStringLiteral("binary files are not available yet")); }
void Table::loadFromBinary(const QByteArray &) { throw TableError(QStringLiteral("binary files are not available yet")); }
void Table::saveToXmlFile(const QString &) const { throw TableError(QStringLiteral("XML packets are not available yet")); }
void Table::loadFromXmlFile(const QString &) { throw TableError(QStringLiteral("XML packets are not available yet")); }
void Table::saveToBinaryFile(const QString &) const { throw TableError(QStringLiteral("binary files are not available yet")); }
void Table::loadFromBinaryFile(const QString &) { throw TableError(QStringLiteral("binary files are not available yet")); }

} // namespace kv
