// The application object's registry and IM client set-up.

#include <QtTest>

#include "CallBackEventCustom.h"
#include "DeviceCheck.h"
#include "LoginWidget.h"
#include "TestMain.h"
#include "TestSupport.h"

// Runs inside the program's own kezApp, so every slot reads and changes the one shared application
// object; loginWindowWithTheClientLibrary sets the IM type back to its default after using it.
class TestAppObject : public QObject
{
    Q_OBJECT

private slots:
    void stateStartsWithItsDefaults()
    {
        kezApp* app = kezApp::self();
        QCOMPARE(app->m_nRoomMode, 2);
        QCOMPARE(app->m_nImType, 2);
        QCOMPARE(app->m_strStudentId, QStringLiteral("000"));
        QCOMPARE(app->m_strRoomId, QStringLiteral("2020"));
        QVERIFY(app->m_pEventHandler);
        QVERIFY(!app->m_pImModule);
        QCOMPARE(app->m_vectorEasemobRoomId.size(), size_t(3));
        QCOMPARE(app->m_strEasemobRoomId.size(), 15);
    }

    void deviceCheckOpensOnceWithOneConnection()
    {
        kezApp* app = kezApp::self();
        app->openDeviceCheck();
        QPointer<DeviceCheck> first = app->m_pDeviceCheck;
        QVERIFY(first);
        // A second open must reuse the window it already has instead of creating another.
        app->openDeviceCheck();
        QCOMPARE(app->m_pDeviceCheck.data(), first.data());

        QSignalSpy levels(app->m_pEventHandler.get(), &CallBackEventCustom::signal_updateVolumeUi);
        // Emitting the event handler's signal directly shows that the open device check is
        // connected to it and passes the level to its microphone widget unchanged.
        emit app->m_pEventHandler->signal_updateVolumeUi(42.0f);
        QCOMPARE(first->m_pMicphoneCheckWidget->lastSoundLevel(), 42.0f);

        app->closeDeviceCheck();
        // The window goes away only once the event loop runs, so the check retries until the guard
        // is null.
        QTRY_VERIFY(!first);
        QVERIFY(!app->m_pDeviceCheck);
        app->closeDeviceCheck(); // nothing to close: no effect
    }

    void loginWindowWithTheClientLibrary()
    {
        kezApp* app = kezApp::self();
        LogCapture capture;
        // Type 1 selects the IM client library path for this one call; it is set back to 2 at once
        // so later slots see the default.
        app->m_nImType = 1;
        app->showLoginWindow();
        app->m_nImType = 2;
        QVERIFY(app->m_pLoginWidget);
        QVERIFY(app->m_pLoginWidget->isVisible());
        QVERIFY(app->m_pJClient);
        QCOMPARE(app->m_pJClient->configuration().logLevel, 4);
        // The capture shows that the client library's log output is routed into Qt messages under
        // its tag.
        QVERIFY(capture.contains(QStringLiteral("[jchatLog]")));
        QVERIFY(!app->m_pJClient->isLogined());
        app->m_pLoginWidget->close();
        QTRY_VERIFY(!app->m_pLoginWidget);
    }
};

KEZ_TEST_MAIN_WITH_APP(TestAppObject)
#include "test_appobject.moc"
