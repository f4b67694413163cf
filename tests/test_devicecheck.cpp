// The device check: its three pages in order with the student's answers,
// device lists, camera preview and the remembered camera, the level meter,
// the speaker test, the result windows and the re-check.

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QtTest>
#include <limits>

#include "AvKitFixture.h"
#include "CallBackEventCustom.h"
#include "CheckFail.h"
#include "CheckSuccess.h"
#include "Config.h"
#include "DeviceCheck.h"
#include "LoginWidget.h"
#include "StyleNames.h"
#include "ZegoKitControl.h"

using namespace ZEGO::EXPRESS;

namespace {

// The colour a lit level bar carries in its style sheet; litBarsShown and levelMeter count bars by
// it.
const char* kLit = "#6DD400";

// A scripted test-sound player: it records what the page asked of it.
struct ScriptedSound
{
    // Starts stopped; the test may set it directly, as when it makes the sound reach its end.
    QMediaPlayer::State state = QMediaPlayer::StoppedState;
    QStringList calls;
    // The four callables, in order, report the current state and then play, pause and stop; each
    // of the last three logs its name and moves the state, so the page's next decision depends on
    // what it asked before.
    audioOutCheckWidget::PlayerOps ops{[this] { return state; },
                                       [this] {
                                           calls << QStringLiteral("play");
                                           state = QMediaPlayer::PlayingState;
                                       },
                                       [this] {
                                           calls << QStringLiteral("pause");
                                           state = QMediaPlayer::PausedState;
                                       },
                                       [this] {
                                           calls << QStringLiteral("stop");
                                           state = QMediaPlayer::StoppedState;
                                       }};
};

// Collects the top-level widgets of type T; qobject_cast drops every other kind of window.
template <class T>
QList<T*> topLevels()
{
    QList<T*> found;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<T*>(widget))
            found << window;
    return found;
}

// Deletes every open window of type T, so result windows left by one test do not show up in the
// next one's counts.
template <class T>
void closeAll()
{
    for (T* window : topLevels<T>())
        delete window;
}

// Counts bars whose style sheet holds kLit; for example, 8 of the 16 bars after a level of 25.
int litBarsShown(const micphoneCheckWidget* page)
{
    int lit = 0;
    for (QAbstractButton* bar : page->m_pLevelBarGroup->buttons())
        lit += bar->styleSheet().contains(QLatin1String(kLit)) ? 1 : 0;
    return lit;
}

// The current navigation entry is told apart only by this text colour in its style sheet.
bool isCurrentEntry(const QPushButton* entry)
{
    return entry->styleSheet().contains(QLatin1String("color:#3A5EAA"));
}

// Tab captions in their order on the window; the data rows compare them with the expected list.
QStringList tabWords(const CheckFail* window)
{
    QStringList words;
    for (const QPushButton* tab : window->m_vectorTabBtn)
        words << tab->text();
    return words;
}

// A selected tab is recognised by the black colour in its style sheet.
bool tabSelected(const QPushButton* tab)
{
    return tab->styleSheet().contains(QLatin1String("color:rgba(0,0,0,1);"));
}

// Lists each item as name=id, joined by commas; for example, "cam 0=cam-0,cam 1=cam-1" after
// setDevices(2, 2, 2).
QString comboContents(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i) + QLatin1Char('=') + box->itemData(i, Qt::UserRole).toString();
    return items.join(QLatin1Char(','));
}

// The local position stays at (10,10) for all three events, so only the global points differ;
// dragging from (300,300) to (340,270) should shift the window by (40,-30).
void drag(QWidget* window, QPoint from, QPoint to)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), from, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), to, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), to, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(window, &press);
    QApplication::sendEvent(window, &move);
    QApplication::sendEvent(window, &release);
}

} // namespace

// cleanup deletes the device check and every result window after each slot, so open() always
// starts a new window, and each slot begins from the two-of-each device lists and the empty camera
// that init sets.
class TestDeviceCheck : public QObject
{
    Q_OBJECT

private:
    // Asks the app to open the device check and returns the window it holds, which every test then
    // works through directly.
    DeviceCheck* open()
    {
        kezApp* app = kezApp::self();
        app->openDeviceCheck();
        return app->m_pDeviceCheck.data();
    }

    // Answers a page: true clicks "正常", false "有问题".
    static void answer(QWidget* page, bool normal)
    {
        // Clicks every button on the page whose text matches the answer, which moves the check to
        // its next page or to its result.
        for (QPushButton* button : page->findChildren<QPushButton*>())
            if (button->text() == (normal ? QStringLiteral("正常") : QStringLiteral("有问题")))
                QTest::mouseClick(button, Qt::LeftButton);
    }

    // Builds ids such as cam-0, cam-1 and names such as cam 0, cam 1 for each kind, and hands the
    // lists to ZegoKitControl, where the device pages read them.
    static void setDevices(int cameras, int speakers, int microphones)
    {
        auto list = [](const char* kind, int count) {
            std::vector<ZegoDeviceInfo> devices;
            for (int i = 0; i < count; ++i)
                devices.push_back({std::string(kind) + "-" + std::to_string(i), std::string(kind) + " " + std::to_string(i)});
            return devices;
        };
        ZegoKitControl::setVideoDevices(list("cam", cameras));
        ZegoKitControl::setAudioDevices(ZEGO_AUDIO_DEVICE_TYPE_OUTPUT, list("spk", speakers));
        ZegoKitControl::setAudioDevices(ZEGO_AUDIO_DEVICE_TYPE_INPUT, list("mic", microphones));
    }

private slots:
    void initTestCase()
    {
        // The ini in use must lie outside KEZ_BIN_DIR, so the camName and camId writes in these
        // tests go to a file of their own.
        QVERIFY(!Config::instance()->fileName().startsWith(QStringLiteral(KEZ_BIN_DIR)));
        // Every test needs the engine running; a failed start ends the whole test case.
        QVERIFY(AvKitFixture::startEngine());
        // A level of zero keeps the meter unlit until a test raises the level.
        ZegoKitControl::setMicLevel(0.0f);
    }

    void init()
    {
        // Each test starts with two of every device; tests that need other lists replace these.
        setDevices(2, 2, 2);
        // Empty camera values let each test see whether a camera gets remembered.
        Config::instance()->setValue(QStringLiteral("video"), QStringLiteral("camName"), QString());
        Config::instance()->setValue(QStringLiteral("video"), QStringLiteral("camId"), QString());
    }

    void cleanup()
    {
        // The scripted player is a local of the test that set it, so the page must not keep a
        // pointer to it after that test returns.
        audioOutCheckWidget::setPlayerOpsForTest(nullptr);
        kezApp* app = kezApp::self();
        // data() is null when the window has already gone, and delete on null does nothing.
        delete app->m_pDeviceCheck.data();
        closeAll<CheckFail>();
        closeAll<CheckSuccess>();
        AvKitFixture::drainEvents();
    }

    // tabs lists the CheckFail tabs expected, one for each device answered with a problem, in the
    // order camera, speaker, microphone; an empty list means CheckSuccess. picture names the
    // report picture of the first failed device.
    void pagesInOrderEndInTheirResult_data()
    {
        QTest::addColumn<bool>("camera");
        QTest::addColumn<bool>("speaker");
        QTest::addColumn<bool>("microphone");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<QString>("picture");
        QTest::newRow("all normal") << true << true << true << QStringList() << QString();
        QTest::newRow("only microphone") << true << true << false << QStringList{QStringLiteral("麦克风")}
                                         << QStringLiteral("micReport");
        QTest::newRow("camera and microphone")
            << false << true << false << QStringList{QStringLiteral("摄像头"), QStringLiteral("麦克风")}
            << QStringLiteral("camReport");
        QTest::newRow("only speaker") << true << false << true << QStringList{QStringLiteral("扬声器")}
                                      << QStringLiteral("audioReport");
        QTest::newRow("all failed")
            << false << false << false
            << QStringList{QStringLiteral("摄像头"), QStringLiteral("扬声器"), QStringLiteral("麦克风")}
            << QStringLiteral("camReport");
    }

    void pagesInOrderEndInTheirResult()
    {
        QFETCH(bool, camera);
        QFETCH(bool, speaker);
        QFETCH(bool, microphone);
        QFETCH(QStringList, tabs);
        QFETCH(QString, picture);

        // A QPointer turns null once the window is deleted, which the check after the last answer
        // waits for.
        QPointer<DeviceCheck> check = open();
        QVERIFY(check && check->isVisible());
        QVERIFY(check->isModal());
        QCOMPARE(unreachedStyleNames(check), QStringList());
        QVERIFY(check->m_pCameraCheckWidget->isVisible());
        QVERIFY(check->m_pAudioOutCheckWidget->isHidden());
        QVERIFY(check->m_pMicphoneCheckWidget->isHidden());
        QVERIFY(isCurrentEntry(check->m_pCameraNavBtn));

        // Each answer hides its page, shows the next, moves the current navigation entry and
        // stores the answer in the matching flag.
        answer(check->m_pCameraCheckWidget, camera);
        QVERIFY(check->m_pCameraCheckWidget->isHidden());
        QVERIFY(check->m_pAudioOutCheckWidget->isVisible());
        QVERIFY(isCurrentEntry(check->m_pAudioOutNavBtn));
        QVERIFY(!isCurrentEntry(check->m_pCameraNavBtn));
        QCOMPARE(check->m_bCameraOk, camera);

        answer(check->m_pAudioOutCheckWidget, speaker);
        QVERIFY(check->m_pMicphoneCheckWidget->isVisible());
        QVERIFY(isCurrentEntry(check->m_pMicphoneNavBtn));
        QCOMPARE(check->m_bAudioOutOk, speaker);
        // No result window may open until the last page is answered.
        QVERIFY(topLevels<CheckFail>().isEmpty() && topLevels<CheckSuccess>().isEmpty());

        answer(check->m_pMicphoneCheckWidget, microphone);
        // QTRY_VERIFY waits because the window may be deleted only on a later turn of the event
        // loop; the app's own pointer must be null afterwards as well.
        QTRY_VERIFY(!check);
        QVERIFY(!kezApp::self()->m_pDeviceCheck);

        const QList<CheckSuccess*> successes = topLevels<CheckSuccess>();
        const QList<CheckFail*> failures = topLevels<CheckFail>();
        if (tabs.isEmpty()) {
            QCOMPARE(successes.size(), 1);
            QVERIFY(failures.isEmpty());
            QVERIFY(successes[0]->isVisible() && successes[0]->isModal());
            QVERIFY(successes[0]->testAttribute(Qt::WA_DeleteOnClose));
            QCOMPARE(unreachedStyleNames(successes[0]), QStringList());
            return;
        }
        QVERIFY(successes.isEmpty());
        QCOMPARE(failures.size(), 1);
        CheckFail* fail = failures[0];
        QVERIFY(fail->isVisible() && fail->isModal());
        QCOMPARE(unreachedStyleNames(fail), QStringList());
        QCOMPARE(tabWords(fail), tabs);
        // The first tab starts out selected and all the others unselected.
        QVERIFY(tabSelected(fail->m_vectorTabBtn[0]));
        for (int i = 1; i < fail->m_vectorTabBtn.size(); ++i)
            QVERIFY(!tabSelected(fail->m_vectorTabBtn[i]));
        QVERIFY(fail->m_pReportLabel->styleSheet().contains(picture));
        // Each device gets one label: the normal text when it was answered 正常 and the failure text
        // otherwise, and never both.
        const QString okWords[] = {QStringLiteral("摄像头正常"), QStringLiteral("扬声器正常"), QStringLiteral("麦克风正常")};
        const QString badWords[] = {QStringLiteral("摄像头异常"), QStringLiteral("扬声器异常"), QStringLiteral("麦克风异常")};
        const bool answers[] = {camera, speaker, microphone};
        QStringList texts;
        for (QLabel* label : fail->findChildren<QLabel*>())
            texts << label->text();
        for (int i = 0; i < 3; ++i) {
            QVERIFY(texts.contains(answers[i] ? okWords[i] : badWords[i]));
            QVERIFY(!texts.contains(answers[i] ? badWords[i] : okWords[i]));
        }
    }

    void clickingATabSelectsItAndShowsItsPicture()
    {
        // Tabs appear only for false arguments, here the first and third, which gives the camera
        // and microphone tabs in that order.
        auto* fail = new CheckFail(false, true, false);
        fail->show();
        QCOMPARE(tabWords(fail), (QStringList{QStringLiteral("摄像头"), QStringLiteral("麦克风")}));
        // Clicking the second tab selects it, unselects the first and switches the report picture
        // to the microphone's.
        QTest::mouseClick(fail->m_vectorTabBtn[1], Qt::LeftButton);
        QVERIFY(!tabSelected(fail->m_vectorTabBtn[0]));
        QVERIFY(tabSelected(fail->m_vectorTabBtn[1]));
        QVERIFY(fail->m_pReportLabel->styleSheet().contains(QStringLiteral("micReport")));
        QTest::mouseClick(fail->m_vectorTabBtn[0], Qt::LeftButton);
        QVERIFY(tabSelected(fail->m_vectorTabBtn[0]));
        QVERIFY(!tabSelected(fail->m_vectorTabBtn[1]));
        QVERIFY(fail->m_pReportLabel->styleSheet().contains(QStringLiteral("camReport")));

        QPointer<CheckFail> gone = fail;
        // The confirm button closes the window, and the window deletes itself.
        QTest::mouseClick(fail->m_pConfirmBtn, Qt::LeftButton);
        QTRY_VERIFY(!gone);
        QVERIFY(!kezApp::self()->m_pDeviceCheck); // "确定" opens nothing
    }

    void recheckOpensOneFreshDeviceCheck()
    {
        QPointer<DeviceCheck> first = open();
        answer(first->m_pCameraCheckWidget, true);
        answer(first->m_pAudioOutCheckWidget, false);
        answer(first->m_pMicphoneCheckWidget, true);
        QTRY_VERIFY(!first);
        QCOMPARE(topLevels<CheckFail>().size(), 1);
        QPointer<CheckFail> fail = topLevels<CheckFail>()[0];

        // The re-check button closes the failure window and opens one new device check, back on
        // its camera page with all three flags false.
        QTest::mouseClick(fail->m_pRecheckBtn, Qt::LeftButton);
        QTRY_VERIFY(!fail);
        kezApp* app = kezApp::self();
        QPointer<DeviceCheck> again = app->m_pDeviceCheck;
        QVERIFY(again && again->isVisible());
        QCOMPARE(topLevels<DeviceCheck>().size(), 1);
        QVERIFY(again->m_pCameraCheckWidget->isVisible());
        QVERIFY(!again->m_bCameraOk && !again->m_bAudioOutOk && !again->m_bMicphoneOk);
        // The fresh window hears the level once.
        emit app->m_pEventHandler->signal_updateVolumeUi(25.0f);
        QCOMPARE(litBarsShown(again->m_pMicphoneCheckWidget), 8);
    }

    void closeButtonOpensNoResultAndStopsThePreview()
    {
        // With one camera the preview runs as soon as the window opens, which gives the close
        // button something to stop.
        setDevices(1, 1, 1);
        QPointer<DeviceCheck> check = open();
        QVERIFY(ZegoKitControl::previewRunning(ZEGO_PUBLISH_CHANNEL_MAIN));
        // Closing stops the main-channel preview and opens neither result window.
        QTest::mouseClick(check->m_pCloseBtn, Qt::LeftButton);
        QTRY_VERIFY(!check);
        QVERIFY(!ZegoKitControl::previewRunning(ZEGO_PUBLISH_CHANNEL_MAIN));
        QVERIFY(topLevels<CheckFail>().isEmpty());
        QVERIFY(topLevels<CheckSuccess>().isEmpty());
    }

    void deviceListsComeFromTheKit()
    {
        // Names with non-ASCII characters and punctuation reach the combo boxes as given, each
        // with its device id as item data.
        ZegoKitControl::setVideoDevices({{"usb-0", "前置摄像头 HD"}, {"usb-1", "Caméra arrière"}});
        ZegoKitControl::setAudioDevices(ZEGO_AUDIO_DEVICE_TYPE_OUTPUT, {{"out-0", "扬声器 (Realtek)"}});
        // An empty input list leaves the microphone box empty.
        ZegoKitControl::setAudioDevices(ZEGO_AUDIO_DEVICE_TYPE_INPUT, {});
        DeviceCheck* check = open();
        QCOMPARE(comboContents(check->m_pCameraCheckWidget->m_pDeviceComboBox),
                 QStringLiteral("前置摄像头 HD=usb-0,Caméra arrière=usb-1"));
        QCOMPARE(comboContents(check->m_pAudioOutCheckWidget->m_pDeviceComboBox),
                 QStringLiteral("扬声器 (Realtek)=out-0"));
        QCOMPARE(check->m_pMicphoneCheckWidget->m_pDeviceComboBox->count(), 0);
    }

    void emptyListsSelectNothingAndStillAnswer()
    {
        // With no devices nothing is previewed, yet all three pages still take their answers and
        // end in success, and no camera id is stored.
        setDevices(0, 0, 0);
        QPointer<DeviceCheck> check = open();
        QVERIFY(!ZegoKitControl::previewRunning(ZEGO_PUBLISH_CHANNEL_MAIN));
        answer(check->m_pCameraCheckWidget, true);
        answer(check->m_pAudioOutCheckWidget, true);
        QVERIFY(!ZegoKitControl::previewRunning(ZEGO_PUBLISH_CHANNEL_MAIN));
        answer(check->m_pMicphoneCheckWidget, true);
        QTRY_VERIFY(!check);
        QCOMPARE(topLevels<CheckSuccess>().size(), 1);
        QCOMPARE(Config::instance()->getValue(QStringLiteral("video"), QStringLiteral("camId")).toString(), QString());
    }

    void oneCameraIsPreviewedAndRemembered()
    {
        // A single camera is selected at once: preview on the main channel only, and its name and
        // id written to the ini.
        ZegoKitControl::setVideoDevices({{"cam-only", "唯一摄像头"}});
        open();
        QCOMPARE(ZegoKitControl::usedVideoDevice(), std::string("cam-only"));
        QVERIFY(ZegoKitControl::previewRunning(ZEGO_PUBLISH_CHANNEL_MAIN));
        QVERIFY(!ZegoKitControl::previewRunning(ZEGO_PUBLISH_CHANNEL_AUX));
        QCOMPARE(Config::instance()->getValue(QStringLiteral("video"), QStringLiteral("camName")).toString(),
                 QStringLiteral("唯一摄像头"));
        QCOMPARE(Config::instance()->getValue(QStringLiteral("video"), QStringLiteral("camId")).toString(),
                 QStringLiteral("cam-only"));
    }

    void severalCamerasWaitForTheStudentsChoice()
    {
        DeviceCheck* check = open();
        // With several cameras nothing is previewed or remembered until the student picks one.
        QVERIFY(!ZegoKitControl::previewRunning(ZEGO_PUBLISH_CHANNEL_MAIN));
        QCOMPARE(Config::instance()->getValue(QStringLiteral("video"), QStringLiteral("camId")).toString(), QString());

        QComboBox* box = check->m_pCameraCheckWidget->m_pDeviceComboBox;
        // setCurrentIndex does not emit activated, which Qt sends only for the user's choice, so
        // the page must not react.
        box->setCurrentIndex(1); // not the student's choice: nothing happens
        QVERIFY(!ZegoKitControl::previewRunning(ZEGO_PUBLISH_CHANNEL_MAIN));
        // The page reacts to activated, as it would to the student picking the second camera.
        emit box->activated(1);
        QCOMPARE(ZegoKitControl::usedVideoDevice(), std::string("cam-1"));
        QVERIFY(ZegoKitControl::previewRunning(ZEGO_PUBLISH_CHANNEL_MAIN));
        QVERIFY(check->m_pCameraCheckWidget->isVisible());
        QCOMPARE(Config::instance()->getValue(QStringLiteral("video"), QStringLiteral("camName")).toString(),
                 QStringLiteral("cam 1"));

        // The same camera again repeats the kit calls and the ini writes.
        Config::instance()->setValue(QStringLiteral("video"), QStringLiteral("camId"), QStringLiteral("other"));
        emit box->activated(1);
        QCOMPARE(Config::instance()->getValue(QStringLiteral("video"), QStringLiteral("camId")).toString(),
                 QStringLiteral("cam-1"));
    }

    void oneMicrophoneIsSelectedWhenItsPageShows()
    {
        // With one microphone and no cameras, nothing is previewed until the microphone page
        // shows.
        setDevices(0, 0, 1);
        DeviceCheck* check = open();
        QVERIFY(!ZegoKitControl::previewRunning(ZEGO_PUBLISH_CHANNEL_MAIN));
        answer(check->m_pCameraCheckWidget, true);
        QVERIFY(!ZegoKitControl::previewRunning(ZEGO_PUBLISH_CHANNEL_MAIN));
        answer(check->m_pAudioOutCheckWidget, true);
        // Showing the microphone page selects the only microphone and starts the main-channel
        // preview.
        QCOMPARE(ZegoKitControl::usedAudioDevice(ZEGO_AUDIO_DEVICE_TYPE_INPUT), std::string("mic-0"));
        QVERIFY(ZegoKitControl::previewRunning(ZEGO_PUBLISH_CHANNEL_MAIN));

        // The monitor now runs: a kit tick reaches the meter.
        ZegoKitControl::setMicLevel(30.0f);
        ZegoKitControl::tickSoundLevel();
        AvKitFixture::drainEvents();
        QCOMPARE(litBarsShown(check->m_pMicphoneCheckWidget), 9);
        // The level goes back to zero so later tests start unlit.
        ZegoKitControl::setMicLevel(0.0f);
    }

    void severalMicrophonesWaitForTheStudentsChoice()
    {
        DeviceCheck* check = open();
        answer(check->m_pCameraCheckWidget, true);
        answer(check->m_pAudioOutCheckWidget, true);
        QVERIFY(!ZegoKitControl::previewRunning(ZEGO_PUBLISH_CHANNEL_MAIN));
        emit check->m_pMicphoneCheckWidget->m_pDeviceComboBox->activated(1);
        QCOMPARE(ZegoKitControl::usedAudioDevice(ZEGO_AUDIO_DEVICE_TYPE_INPUT), std::string("mic-1"));
        QVERIFY(ZegoKitControl::previewRunning(ZEGO_PUBLISH_CHANNEL_MAIN));
    }

    // The rows fit lit = level / 3.125 rounded down, capped at 16: 3 gives 0, 3.125 gives 1, 49
    // gives 15, and 50 or more gives all 16; negative and NaN levels light nothing.
    void levelMeter_data()
    {
        QTest::addColumn<float>("level");
        QTest::addColumn<int>("lit");
        QTest::newRow("silence") << 0.0f << 0;
        QTest::newRow("below one bar") << 3.0f << 0;
        QTest::newRow("one bar") << 3.125f << 1;
        QTest::newRow("quarter") << 25.0f << 8;
        QTest::newRow("just below half") << 49.0f << 15;
        QTest::newRow("half") << 50.0f << 16;
        QTest::newRow("full") << 100.0f << 16;
        QTest::newRow("beyond the scale") << 1.0e30f << 16;
        QTest::newRow("negative") << -10.0f << 0;
        QTest::newRow("not a number") << std::numeric_limits<float>::quiet_NaN() << 0;
    }

    void levelMeter()
    {
        QFETCH(float, level);
        QFETCH(int, lit);
        kezApp* app = kezApp::self();
        DeviceCheck* check = open();
        QCOMPARE(check->m_pMicphoneCheckWidget->m_pLevelBarGroup->buttons().size(), 16);
        QCOMPARE(litBarsShown(check->m_pMicphoneCheckWidget), 0);
        // Lighting every bar first means a low level must turn bars off, not merely leave them
        // unlit from the start.
        emit app->m_pEventHandler->signal_updateVolumeUi(100.0f);
        emit app->m_pEventHandler->signal_updateVolumeUi(level);
        const QList<QAbstractButton*> bars = check->m_pMicphoneCheckWidget->m_pLevelBarGroup->buttons();
        for (int i = 0; i < bars.size(); ++i)
            QCOMPARE(bars[i]->styleSheet().contains(QLatin1String(kLit)), i < lit); // lit from the left
    }

    // A click while stopped plays, while playing pauses and while paused plays again; once the
    // sound has ended, a click plays it from the stopped state.
    void speakerTestPlaysPausesResumesAndRestarts()
    {
        ScriptedSound sound;
        audioOutCheckWidget::setPlayerOpsForTest(&sound.ops);
        DeviceCheck* check = open();
        answer(check->m_pCameraCheckWidget, true);
        audioOutCheckWidget* page = check->m_pAudioOutCheckWidget;

        QTest::mouseClick(page->m_pPlayBtn, Qt::LeftButton);
        QTest::mouseClick(page->m_pPlayBtn, Qt::LeftButton);
        QTest::mouseClick(page->m_pPlayBtn, Qt::LeftButton);
        QCOMPARE(sound.calls, (QStringList{QStringLiteral("play"), QStringLiteral("pause"), QStringLiteral("play")}));
        sound.state = QMediaPlayer::StoppedState; // the sound came to its end
        QTest::mouseClick(page->m_pPlayBtn, Qt::LeftButton);
        QCOMPARE(sound.calls.last(), QStringLiteral("play"));
        QCOMPARE(sound.state, QMediaPlayer::PlayingState);

        // Choosing a speaker changes nothing.
        sound.calls.clear();
        // Changing the speaker selection makes no call on the player.
        page->m_pDeviceComboBox->setCurrentIndex(1);
        QVERIFY(sound.calls.isEmpty());

        // Leaving the page while it plays stops the sound.
        answer(page, true);
        QCOMPARE(sound.calls, QStringList{QStringLiteral("stop")});
    }

    // Answering while paused makes no stop call, so the sound stays paused.
    void leavingThePausedSpeakerPageLeavesItPaused()
    {
        ScriptedSound sound;
        audioOutCheckWidget::setPlayerOpsForTest(&sound.ops);
        DeviceCheck* check = open();
        answer(check->m_pCameraCheckWidget, false);
        QTest::mouseClick(check->m_pAudioOutCheckWidget->m_pPlayBtn, Qt::LeftButton);
        QTest::mouseClick(check->m_pAudioOutCheckWidget->m_pPlayBtn, Qt::LeftButton);
        answer(check->m_pAudioOutCheckWidget, false);
        QCOMPARE(sound.calls, (QStringList{QStringLiteral("play"), QStringLiteral("pause")}));
        QCOMPARE(sound.state, QMediaPlayer::PausedState);
    }

    void volumeSliderSetsLabelAndPlayer()
    {
        DeviceCheck* check = open();
        audioOutCheckWidget* page = check->m_pAudioOutCheckWidget;
        // The slider starts at 88, and the label and the player's volume follow it at every
        // change.
        QCOMPARE(page->m_pVolumeSlider->value(), 88);
        QCOMPARE(page->m_pVolumeValueLabel->text(), QStringLiteral("88"));
        QCOMPARE(page->m_pMediaPlayer->volume(), 88);
        page->m_pVolumeSlider->setValue(35);
        QCOMPARE(page->m_pVolumeValueLabel->text(), QStringLiteral("35"));
        QCOMPARE(page->m_pMediaPlayer->volume(), 35);
        // The test sound is the local file checkAudioOut.mp3.
        QVERIFY(page->m_pMediaPlayer->media().request().url().toLocalFile().endsWith(QStringLiteral("/checkAudioOut.mp3")));
    }

    void navigationEntriesDoNothing()
    {
        // Clicks on the microphone and speaker entries neither change the page nor move the
        // current entry.
        DeviceCheck* check = open();
        QTest::mouseClick(check->m_pMicphoneNavBtn, Qt::LeftButton);
        QTest::mouseClick(check->m_pAudioOutNavBtn, Qt::LeftButton);
        QVERIFY(check->m_pCameraCheckWidget->isVisible());
        QVERIFY(check->m_pMicphoneCheckWidget->isHidden());
        QVERIFY(isCurrentEntry(check->m_pCameraNavBtn));
    }

    void loginWindowOffersTheDeviceCheck()
    {
        // The login window's 设备检测 button opens the device check; a second click keeps the same
        // window and opens no other.
        LoginWidget login;
        login.show();
        QPushButton* entry = login.deviceCheckButton();
        QCOMPARE(entry->text(), QStringLiteral("设备检测"));
        QTest::mouseClick(entry, Qt::LeftButton);
        QPointer<DeviceCheck> check = kezApp::self()->m_pDeviceCheck;
        QVERIFY(check && check->isVisible());
        QTest::mouseClick(entry, Qt::LeftButton);
        QCOMPARE(kezApp::self()->m_pDeviceCheck.data(), check.data());
        QCOMPARE(topLevels<DeviceCheck>().size(), 1);
    }

    void windowsAreDraggedByTheLeftButton()
    {
        DeviceCheck* check = open();
        auto* fail = new CheckFail(true, false, true);
        auto* success = new CheckSuccess();
        // Each window is placed at (100,100) and dragged by (40,-30), so it must end at (140,70).
        for (QWidget* window : {static_cast<QWidget*>(check), static_cast<QWidget*>(fail), static_cast<QWidget*>(success)}) {
            window->show();
            window->move(100, 100);
            drag(window, QPoint(300, 300), QPoint(340, 270));
            QCOMPARE(window->pos(), QPoint(140, 70));
            // A move after the release no longer drags.
            QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), QPointF(500, 500), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            // This event still reports the left button as held, so the window stops dragging
            // because of the release it received, not because of the buttons carried by this
            // event.
            QApplication::sendEvent(window, &move);
            QCOMPARE(window->pos(), QPoint(140, 70));
        }
    }
};

KEZ_TEST_MAIN_WITH_APP_IN_OWN_FOLDER(TestDeviceCheck, "KEZ_DEVICECHECK_OWN_FOLDER")
#include "test_devicecheck.moc"
