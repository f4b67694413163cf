#pragma once

#include <QtTest>

#include "TestSupport.h"
#include "kezApp.h"

// Like QTEST_MAIN, but the application object is the program's own kezApp,
// so code that reaches it through kezApp::self() runs as in the program.
// Widgets run on the offscreen platform unless another one is asked for.
#define KEZ_TEST_MAIN_WITH_APP(TestObject)                                                                             \
    int main(int argc, char* argv[])                                                                                   \
    {                                                                                                                  \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                                            \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                                                   \
        kezApp app(argc, argv);                                                                                        \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        TestObject test;                                                                                               \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }

// The same, run from a copy of the program in a temporary folder (see
// runTestFromOwnFolder), for tests that write the ini store.
#define KEZ_TEST_MAIN_WITH_APP_IN_OWN_FOLDER(TestObject, variable)                                                     \
    int main(int argc, char* argv[])                                                                                   \
    {                                                                                                                  \
        if (qEnvironmentVariableIsEmpty(variable))                                                                     \
            return runTestFromOwnFolder(argc, argv, variable);                                                         \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                                            \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                                                   \
        kezApp app(argc, argv);                                                                                        \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        TestObject test;                                                                                               \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
