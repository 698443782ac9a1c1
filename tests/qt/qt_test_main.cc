#include <gtest/gtest.h>

#include <QApplication>

// The suites need a QApplication; listing them (test discovery at build
// time, where no display may exist) does not.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Stowfold"));
    return RUN_ALL_TESTS();
}
