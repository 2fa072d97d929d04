// Program body: creates the application objects and runs the event loop.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kvstudio"));
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("kvstudio"));
    w.resize(1024, 768);
    w.show();
    return app.exec();
}
