// The main of the test programs that need a QApplication before any test runs.
#include <QApplication> // widgets need the application object

#include <gtest/gtest.h> // the test framework

int main(int argc, char** argv) {
    // Test discovery runs these binaries too, without CTest's environment: no display is ever needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication Application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
