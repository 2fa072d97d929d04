// The fixture program program_full/orders put into a project folder for the
// save and cache tests, under its own name or another one.
#pragma once

#include "app_scripts_support.h"

namespace kvtest {

// Writes orders.prg and orders.prf into folder as name.prg and name.prf,
// every "orders" of their text made name.
inline void putOrdersProgram(const QString &folder, const QString &name = QStringLiteral("orders"))
{
    for (const char *ext : {".prg", ".prf"}) {
        QByteArray bytes = fileBytes(fixturePath(QStringLiteral("program_full/orders") + QLatin1String(ext)));
        putFile(folder + name + QLatin1String(ext), bytes.replace("orders", name.toLatin1()));
    }
}

// A temporary project's shared folder shop/prgs/ and the private folder
// of developer "dev" inside it, both made.
struct ShopFolders {
    QTemporaryDir tmp;
    QString shared = tmp.path() + QStringLiteral("/shop/prgs/");
    QString priv = shared + QStringLiteral("dev/");
    ShopFolders() { QDir().mkpath(priv); }
};

} // namespace kvtest
