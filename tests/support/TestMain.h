#pragma once

#include <QtTest>

#include "TestSupport.h"
#include "kezApp.h"

// Like QTEST_MAIN, but the application object is the program's own kezApp,
// so code that reaches it through kezApp::self() runs as in the program.
// Widgets run on the offscreen platform unless another one is asked for.
template <class TestObject>
int runTestWithApp(int argc, char* argv[], const char* sourceFile)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    kezApp app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestObject test;
#ifdef QT_TESTCASE_BUILDDIR
    QTest::setMainSourcePath(sourceFile, QT_TESTCASE_BUILDDIR);
#else
    QTest::setMainSourcePath(sourceFile);
#endif
    return QTest::qExec(&test, argc, argv);
}

#define KEZ_TEST_MAIN_WITH_APP(TestObject)                                                                             \
    int main(int argc, char* argv[]) { return runTestWithApp<TestObject>(argc, argv, __FILE__); }

// The same, run from a copy of the program in a temporary folder (see
// runTestFromOwnFolder), for tests that write the ini store.
#define KEZ_TEST_MAIN_WITH_APP_IN_OWN_FOLDER(TestObject, variable)                                                     \
    int main(int argc, char* argv[])                                                                                   \
    {                                                                                                                  \
        if (qEnvironmentVariableIsEmpty(variable))                                                                     \
            return runTestFromOwnFolder(argc, argv, variable);                                                         \
        return runTestWithApp<TestObject>(argc, argv, __FILE__);                                                       \
    }

// The same on a real display when there is one: the web engine's views need
// one. The platform is picked before the application exists.
#define KEZ_TEST_MAIN_WITH_APP_ON_DISPLAY(TestObject)                                                                  \
    int main(int argc, char* argv[])                                                                                   \
    {                                                                                                                  \
        if (!qEnvironmentVariableIsEmpty("DISPLAY"))                                                                   \
            qputenv("QT_QPA_PLATFORM", "xcb");                                                                         \
        return runTestWithApp<TestObject>(argc, argv, __FILE__);                                                       \
    }
