// Test entry point shared by every suite. Headless suites get a
// QCoreApplication; widget suites a QApplication on the offscreen platform.
#include <gtest/gtest.h>
#include <QCoreApplication>
#ifndef KV_HEADLESS_ONLY
#include <QApplication>
#endif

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
