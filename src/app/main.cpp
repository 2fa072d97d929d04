// Program body: the application, its title and style, then the workbench,
// which creates the forms in order, runs the login and the message loop.
#include "workbench/workbench.h"

#include <QApplication>
#include <QDir>
#include <QStyleFactory>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kvstudio"));
    QApplication::setApplicationDisplayName(QStringLiteral("Kelvo Modrin"));
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);

    kv::Workbench::Setup setup;
    setup.exePath = QApplication::applicationFilePath();
    setup.args = QApplication::arguments().mid(1);
    setup.systemTemp = QDir::tempPath();
    setup.installPrompter = true;
    kv::Workbench workbench(setup);
    return workbench.run();
}
