// Test entry point: a QApplication exists for every suite so that widget
// tests and headless tests share one main. Widget suites run offscreen.
#include <gtest/gtest.h>
#include <QApplication>
#include <QCoreApplication>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
#ifdef KV_HEADLESS_ONLY
    QCoreApplication app(argc, argv);
#else
    QApplication app(argc, argv);
#endif
    return RUN_ALL_TESTS();
}
