#pragma once

#include <QtTest>

#include "kezApp.h"

// Runs a test class inside the application object, as the program runs.
#define KEZ_TEST_MAIN(TestClass)                                                \
    int main(int argc, char** argv)                                             \
    {                                                                           \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                     \
            qputenv("QT_QPA_PLATFORM", "offscreen");                            \
        kezApp app(argc, argv);                                                 \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                \
        TestClass test;                                                         \
        QTEST_SET_MAIN_SOURCE_PATH                                              \
        return QTest::qExec(&test, argc, argv);                                 \
    }
