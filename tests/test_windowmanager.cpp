// The client's windows under a real window manager (openbox) on a virtual
// display of the test's own: windows made with a parent window, and modal
// boxes, stay above the windows they belong to; every window is where the
// manager shows it from its first show on. Stacking and places are read from
// the display, and every press goes through it, as a real mouse's would.

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QStyleHints>
#include <QTimer>
#include <QtTest>

#include <qpa/qplatformnativeinterface.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

#include "AvKitFixture.h"
#include "ClassroomService.h"
#include "CourseListWidget.h"
#include "CustomMsgBox.h"
#include "CustomTitleBar.h"
#include "DeviceCheck.h"
#include "EmojiWidget.h"
#include "LiveFrameView.h"
#include "LivePlayback.h"
#include "LiveSpace.h"
#include "LiveSpaceMessageArea.h"
#include "LoginWidget.h"
#include "QuestionResultPage.h"
#include "TestMain.h"
#include "TestOptionWidget.h"
#include "TestQuestionManager.h"
#include "ZegoKitControl.h"
#include "test_windowmanager/WmDisplay.h"

using namespace ZEGO::EXPRESS;

namespace {

WmDisplay* s_display = nullptr;

QString question(const QString& index)
{
    const QJsonObject object{{QStringLiteral("index"), index},
                             {QStringLiteral("isSignalSelect"), true},
                             {QStringLiteral("selectNum"), 3},
                             {QStringLiteral("answerArr"), QJsonArray{QStringLiteral("B")}}};
    return QStringLiteral("#*#*st") + QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Counts the mouse-button releases the program receives from the display,
// blocked windows' included, which Qt drops before any event filter. Qt
// takes the mouse through the X input extension when the server has it.
class ReleaseCounter : public QAbstractNativeEventFilter
{
public:
    ReleaseCounter()
    {
        auto* connection = static_cast<xcb_connection_t*>(
            QGuiApplication::platformNativeInterface()->nativeResourceForIntegration("connection"));
        const char name[] = "XInputExtension";
        std::unique_ptr<xcb_query_extension_reply_t, decltype(&std::free)> reply(
            xcb_query_extension_reply(connection, xcb_query_extension(connection, sizeof name - 1, name), nullptr),
            &std::free);
        if (reply && reply->present)
            m_nInputOpcode = reply->major_opcode;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, long* /*result*/) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const int type = event->response_type & 0x7f;
        if (type == XCB_BUTTON_RELEASE) {
            ++releases;
        } else if (type == XCB_GE_GENERIC) {
            const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
            constexpr int kInputButtonRelease = 5;
            if (m_nInputOpcode >= 0 && generic->extension == m_nInputOpcode &&
                generic->event_type == kInputButtonRelease)
                ++releases;
        }
        return false;
    }
    int releases = 0;

private:
    int m_nInputOpcode = -1;
};

// Where the program last saw the mouse move: a drag waits for each of its
// moves, so that Qt never folds them into one bigger move.
class MoveTracker : public QObject
{
public:
    QPoint last;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() == QEvent::MouseMove)
            last = static_cast<QMouseEvent*>(event)->globalPos();
        return false;
    }
};

enum class Owned { PanelAfterClick, PanelAfterMinimise, PanelShownWhileMinimised, ResultAfterSubmit, Emoji, CloseBox };
enum class Dragged { Live, Playback, Login, CourseList, DeviceCheck };
enum class PickerOwnerGoes { Minimised, MinimisedByManager, Kicked, Closed };
enum class StateChange { ManagerMaximises, QuestionBringsBack };

} // namespace

Q_DECLARE_METATYPE(Owned)
Q_DECLARE_METATYPE(Dragged)
Q_DECLARE_METATYPE(PickerOwnerGoes)
Q_DECLARE_METATYPE(StateChange)

class TestWindowManager : public QObject
{
    Q_OBJECT

private:
    ClassroomService m_service;
    std::unique_ptr<ReleaseCounter> m_pReleases;
    MoveTracker m_moves;
    QList<QPointer<QWidget>> m_windows; // closed after each test

    WmDisplay& display() { return *s_display; }

    // Where a point of a widget is on the screen: from its window's place as
    // the display has it, not from Qt's idea of it.
    QPoint onScreen(QWidget* widget, const QPoint& local)
    {
        return display().place(widget->window()->winId()) + widget->mapTo(widget->window(), local);
    }
    QPoint centreOnScreen(QWidget* widget) { return onScreen(widget, widget->rect().center()); }

    // Lets the program and the manager handle what each has been sent,
    // twice over: the program's answers to the manager and the manager's to
    // the program.
    bool settle()
    {
        for (int round = 0; round < 2; ++round) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents();
            if (!display().syncWithManager())
                return false;
            QCoreApplication::processEvents();
        }
        return true;
    }

    // A click through the display, handled by the manager and the program.
    bool click(const QPoint& at) { return drag(at, QPoint()); }

    // Two clicks through the display, the second once the program has had
    // the first, as a hand's would come (four events at once can lose a
    // click on their way through the manager). The program's double-click
    // time is stretched meanwhile: under load the wait may pass the usual.
    bool doubleClick(const QPoint& at)
    {
        QStyleHints* hints = QGuiApplication::styleHints();
        const int interval = hints->mouseDoubleClickInterval();
        hints->setMouseDoubleClickInterval(60000);
        bool ok = true;
        for (int i = 0; i < 2 && ok; ++i) {
            const int before = m_pReleases->releases;
            display().press(at);
            display().release(at);
            ok = QTest::qWaitFor([&] { return m_pReleases->releases > before; }, 10000);
        }
        hints->setMouseDoubleClickInterval(interval);
        return ok && settle();
    }

    // A press, moves and a release through the display, handled by the
    // manager and the program.
    bool drag(const QPoint& from, const QPoint& by, int steps = 4)
    {
        const int before = m_pReleases->releases;
        display().press(from);
        bool moved = true;
        for (int step = 1; step <= steps && !by.isNull() && moved; ++step) {
            const QPoint to = from + by * step / steps;
            display().moveTo(to);
            moved = QTest::qWaitFor([&] { return m_moves.last == to; }, 10000);
        }
        display().release(from + by);
        return QTest::qWaitFor([&] { return m_pReleases->releases > before; }, 10000) && settle() && moved;
    }

    bool shown(QWidget* window)
    {
        return window &&
               QTest::qWaitFor([&] { return window->isVisible() && display().viewable(window->winId()); }, 10000) &&
               settle();
    }

    // Opens the live lesson as the program does from the lesson list.
    LiveSpace* openLive()
    {
        kezApp* app = kezApp::self();
        app->openLiveSpace(QStringLiteral("4003"), QStringLiteral("函数"), QStringLiteral("Python 入门"),
                           QStringLiteral("1001"), 0, false);
        LiveSpace* live = app->m_pLiveSpace;
        m_windows << live;
        return shown(live) ? live : nullptr;
    }

    // The teacher pushes a question; the answer panel it opens.
    TestOptionWidget* pushQuestion(LiveSpace* live, const QString& index)
    {
        live->m_pMessageArea->customMsgProc(question(index));
        TestQuestionManager* quiz = kezApp::self()->m_pTestQuestionManager;
        TestOptionWidget* panel = quiz ? quiz->m_pTestOptionWidget.data() : nullptr;
        return panel && shown(panel) ? panel : nullptr;
    }

    LivePlayback* openPlayback()
    {
        kezApp* app = kezApp::self();
        app->openLivePlayback(QStringLiteral("4001"), QStringLiteral("1001"),
                              QStringLiteral("[\"http://127.0.0.1/media/seg-1.webm\"]"), QStringLiteral("变量与类型"),
                              QStringLiteral("Python 入门"));
        LivePlayback* playback = app->m_pLivePlayback;
        m_windows << playback;
        return shown(playback) ? playback : nullptr;
    }

    // Clicks the title bar's maximise or restore button and waits until the
    // manager shows the window at the given size.
    bool clickMaxButton(QWidget* window, CustomTitleBar* titleBar, const QSize& size)
    {
        return click(centreOnScreen(titleBar->maxButton())) && shownAtSize(window, size);
    }

    // Waits until the manager shows the window at the given size.
    bool shownAtSize(QWidget* window, const QSize& size)
    {
        return QTest::qWaitFor([&] { return display().geometry(window->winId()).size() == size; }, 10000) && settle();
    }

    // The live or playback window, and its title bar.
    CustomTitleBar* openDark(Dragged dragged, QWidget*& window)
    {
        if (dragged == Dragged::Live) {
            LiveSpace* live = openLive();
            window = live;
            return live ? live->m_pTitleBar : nullptr;
        }
        LivePlayback* playback = openPlayback();
        window = playback;
        return playback ? playback->m_pTitleBar : nullptr;
    }

    // The maximise button shows what the display has of the window: the
    // restore picture while it is maximised, the maximise picture otherwise.
    bool buttonFollowsWindow(QWidget* window, CustomTitleBar* titleBar)
    {
        return QTest::qWaitFor(
            [&] {
                const bool maximised = display().hasNetState(window->winId(), "_NET_WM_STATE_MAXIMIZED_VERT");
                const QString picture =
                    maximised ? QStringLiteral("CustomTitleBarNormal.png") : QStringLiteral("CustomTitleBarMax.png");
                return window->isMaximized() == maximised && titleBar->maxButton()->styleSheet().contains(picture);
            },
            10000);
    }

    bool maximisedByManager(QWidget* window, const QSize& screen)
    {
        display().maximise(window->winId());
        // The manager's new size and its new state reach the program apart.
        return QTest::qWaitFor(
                   [&] { return display().geometry(window->winId()).size() == screen && window->isMaximized(); },
                   10000) &&
               settle();
    }

    // The emoji picker, opened with its button after a click on the live
    // picture, which takes the activation first.
    EmojiWidget* openPicker(LiveSpace* live)
    {
        if (!click(centreOnScreen(live->m_teachAreaView)) ||
            !click(centreOnScreen(live->m_pMessageArea->m_pBtnEmoji)))
            return nullptr;
        EmojiWidget* picker = live->m_pEmojiWidget;
        return shown(picker) ? picker : nullptr;
    }

    bool minimise(LiveSpace* live)
    {
        return click(centreOnScreen(live->m_pTitleBar->minButton())) && iconified(live);
    }

    // Waits until the manager has minimised the live window.
    bool iconified(LiveSpace* live)
    {
        return QTest::qWaitFor([&] { return display().iconic(live->winId()); }, 10000) && settle();
    }

    QuestionResultPage* resultPage()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* page = qobject_cast<QuestionResultPage*>(widget); page && page->isVisible())
                return page;
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(!m_service.startSignedIn().isEmpty());
        QVERIFY(AvKitFixture::startEngine());
        ZegoKitControl::setFrameRate(0);
        ZegoKitControl::setScriptedMediaPlayer(true);
        kezApp* app = kezApp::self();
        app->m_strStudentId = QStringLiteral("5201");
        app->m_strLecturerId = QStringLiteral("7001");
        app->m_strHeadTeacherId = QStringLiteral("7002");
        app->m_httpBase.timeoutTimer()->stop();
        m_pReleases = std::make_unique<ReleaseCounter>();
        QCoreApplication::instance()->installNativeEventFilter(m_pReleases.get());
        QCoreApplication::instance()->installEventFilter(&m_moves);
    }

    void cleanup()
    {
        for (const QPointer<QWidget>& window : m_windows)
            delete window.data();
        m_windows.clear();
        QTRY_VERIFY(!resultPage());
        QVERIFY(settle());
    }

    void ownedWindowStaysAboveItsOwner_data()
    {
        QTest::addColumn<Owned>("owned");
        QTest::newRow("answer panel, click on the live picture") << Owned::PanelAfterClick;
        QTest::newRow("answer panel, live window minimised and restored") << Owned::PanelAfterMinimise;
        QTest::newRow("answer panel shown while the live window is minimised") << Owned::PanelShownWhileMinimised;
        QTest::newRow("result picture after a submit, click on the live picture") << Owned::ResultAfterSubmit;
        QTest::newRow("emoji picker, click on the live window") << Owned::Emoji;
        QTest::newRow("close box, click on the live picture") << Owned::CloseBox;
    }

    void ownedWindowStaysAboveItsOwner()
    {
        QFETCH(Owned, owned);
        LiveSpace* live = openLive();
        QVERIFY(live);
        const QPoint picture = centreOnScreen(live->m_teachAreaView);
        QWidget* upper = nullptr;
        switch (owned) {
        case Owned::PanelAfterClick:
            QVERIFY(upper = pushQuestion(live, QStringLiteral("q1")));
            QVERIFY(click(picture));
            break;
        case Owned::PanelAfterMinimise:
            QVERIFY(upper = pushQuestion(live, QStringLiteral("q2")));
            QVERIFY(minimise(live));
            display().activate(live->winId()); // as the taskbar brings it back
            QVERIFY(shown(live));
            break;
        case Owned::PanelShownWhileMinimised:
            QVERIFY(minimise(live));
            // The question brings the window back by itself.
            live->m_pMessageArea->customMsgProc(question(QStringLiteral("q3")));
            QVERIFY(shown(live));
            upper = kezApp::self()->m_pTestQuestionManager->m_pTestOptionWidget;
            QVERIFY(shown(upper));
            break;
        case Owned::ResultAfterSubmit: {
            TestOptionWidget* panel = pushQuestion(live, QStringLiteral("q4"));
            QVERIFY(panel);
            QVERIFY(click(centreOnScreen(panel->m_pForm->page1_b)));
            QVERIFY(click(centreOnScreen(panel->m_pForm->pushbutton_submit)));
            QTRY_VERIFY_WITH_TIMEOUT(resultPage(), 10000);
            QuestionResultPage* page = resultPage();
            page->m_pCloseTimer->stop(); // it stays for the check, however slow the machine
            QVERIFY(shown(page));
            upper = page;
            QVERIFY(click(picture));
            break;
        }
        case Owned::Emoji:
            QVERIFY(upper = openPicker(live));
            break;
        case Owned::CloseBox:
            QVERIFY(click(centreOnScreen(live->m_pTitleBar->closeButton())));
            QVERIFY(shown(upper = live->m_pCloseMsgBox));
            QVERIFY(click(picture));
            break;
        }
        QVERIFY(display().viewable(live->winId()));
        QVERIFY2(display().viewable(upper->winId()), "the window was hidden");
        QVERIFY2(display().stackedAbove(upper->winId(), live->winId()), "the window went under the live window");
        if (owned == Owned::CloseBox) // still the one window that takes the keys
            QCOMPARE(QApplication::activeModalWidget(), upper);
        if (owned == Owned::Emoji) {
            // Another click on the live window closes the picker, as it loses
            // the focus; it is never left open under the window.
            QVERIFY(click(picture));
            QVERIFY(!upper->isVisible());
            QVERIFY(!display().viewable(upper->winId()));
        }
    }

    // The first drag of a window's title bar moves it by the drag, from
    // where the manager put it.
    void firstDragMovesByTheDrag_data()
    {
        QTest::addColumn<Dragged>("dragged");
        QTest::newRow("live window") << Dragged::Live;
        QTest::newRow("playback window") << Dragged::Playback;
        QTest::newRow("login window") << Dragged::Login;
        QTest::newRow("course window") << Dragged::CourseList;
        QTest::newRow("device check") << Dragged::DeviceCheck;
    }

    void firstDragMovesByTheDrag()
    {
        QFETCH(Dragged, dragged);
        kezApp* app = kezApp::self();
        QWidget* window = nullptr;
        switch (dragged) {
        case Dragged::Live:
            window = openLive();
            break;
        case Dragged::Playback:
            window = openPlayback();
            break;
        case Dragged::Login:
            app->showLoginWindow();
            window = app->m_pLoginWidget;
            break;
        case Dragged::CourseList: {
            auto* list = new CourseListWidget(nullptr);
            app->m_pCourseListWidget = list;
            list->show();
            window = list;
            break;
        }
        case Dragged::DeviceCheck:
            app->openDeviceCheck();
            window = app->m_pDeviceCheck;
            break;
        }
        if (!m_windows.contains(window))
            m_windows << window;
        QVERIFY(shown(window));
        const QPoint before = display().place(window->winId());
        // On the title bar, left of the middle, where no button is.
        const QPoint grip = before + QPoint(window->width() / 2 - 60, 12);
        QVERIFY(drag(grip, QPoint(10, 6)));
        QCOMPARE(display().place(window->winId()), before + QPoint(10, 6));
    }

    // A maximised live or playback window dragged by its title comes back to
    // its normal size under the pointer, which keeps its place along the
    // title, and keeps that normal size for later maximise and restore.
    void maximisedWindowDraggedByItsTitle_data()
    {
        QTest::addColumn<Dragged>("dragged");
        QTest::addColumn<QPoint>("press"); // on the maximised title; null: not dragged at all
        QTest::addColumn<QPoint>("by");
        QTest::addColumn<int>("steps");
        QTest::addColumn<bool>("byManager"); // maximised by the manager, not by the button
        for (Dragged dragged : {Dragged::Live, Dragged::Playback}) {
            const char* name = dragged == Dragged::Live ? "live" : "playback";
            QTest::addRow("%s, maximise and restore only", name) << dragged << QPoint() << QPoint() << 0 << false;
            QTest::addRow("%s, maximised by the manager, restore only", name)
                << dragged << QPoint() << QPoint() << 0 << true;
            QTest::addRow("%s, from the title's left end", name)
                << dragged << QPoint(0, 12) << QPoint(100, 100) << 4 << false;
            QTest::addRow("%s, from the middle", name) << dragged << QPoint(900, 12) << QPoint(100, 100) << 4 << false;
            QTest::addRow("%s, from the title's right end", name)
                << dragged << QPoint(1919, 12) << QPoint(-100, 100) << 4 << false;
            // The window would come back with its title above the screen.
            QTest::addRow("%s, upwards from the title's bottom", name)
                << dragged << QPoint(600, 40) << QPoint(-60, -20) << 1 << false;
            // No move on its own goes past the 5 px from the press.
            QTest::addRow("%s, slowly from the middle, 1 or 2 px a move", name)
                << dragged << QPoint(960, 12) << QPoint(150, 100) << 100 << false;
            // In one move, so far that the window comes back partly off the screen.
            QTest::addRow("%s, from the middle to the screen's right edge at once", name)
                << dragged << QPoint(960, 12) << QPoint(940, 100) << 1 << false;
            QTest::addRow("%s, from the middle to the screen's left edge at once", name)
                << dragged << QPoint(960, 12) << QPoint(-940, 100) << 1 << false;
            QTest::addRow("%s, maximised by the manager, from the middle", name)
                << dragged << QPoint(900, 12) << QPoint(100, 100) << 4 << true;
        }
    }

    void maximisedWindowDraggedByItsTitle()
    {
        QFETCH(Dragged, dragged);
        QFETCH(QPoint, press);
        QFETCH(QPoint, by);
        QFETCH(int, steps);
        QFETCH(bool, byManager);
        QWidget* window = nullptr;
        CustomTitleBar* titleBar = openDark(dragged, window);
        QVERIFY(titleBar);
        const QSize screen(1920, 1080);
        const QRect normal = display().geometry(window->winId());
        QVERIFY(normal.size() != screen);
        QVERIFY(byManager ? maximisedByManager(window, screen) : clickMaxButton(window, titleBar, screen));
        QVERIFY(window->isMaximized());
        QVERIFY(buttonFollowsWindow(window, titleBar));
        QRect dropped = normal;
        if (steps > 0) {
            QVERIFY2(!qobject_cast<QPushButton*>(window->childAt(press)), "the press would land on a button");
            QVERIFY(drag(press, by, steps));
            const QPoint pointer = press + by;
            QVERIFY(shownAtSize(window, normal.size()));
            dropped = display().geometry(window->winId());
            QCOMPARE(dropped.size(), normal.size());
            QVERIFY(!window->isMaximized());
            QVERIFY(buttonFollowsWindow(window, titleBar));
            // The pointer holds the title where it held the maximised one:
            // the same fraction of the width, the same height in the title
            // unless that would put the title above the screen.
            const int along = pointer.x() - dropped.x();
            QVERIFY2(qAbs(along - qRound(double(press.x()) / screen.width() * normal.width())) <= 1,
                     qPrintable(QStringLiteral("pointer %1 px along the title").arg(along)));
            QCOMPARE(dropped.y(), qMax(0, pointer.y() - press.y()));
            // Maximised again with its button, or where that is off the
            // screen, with a double click on the title under the pointer.
            QWidget* button = titleBar->maxButton();
            if (QRect(QPoint(), screen).contains(QRect(onScreen(button, QPoint()), button->size()))) {
                QVERIFY(clickMaxButton(window, titleBar, screen));
            } else {
                QVERIFY(doubleClick(pointer));
                QVERIFY(shownAtSize(window, screen));
            }
            QVERIFY(buttonFollowsWindow(window, titleBar));
        }
        // Restore gives back the normal size, where the window was left.
        QVERIFY(clickMaxButton(window, titleBar, normal.size()));
        QCOMPARE(display().geometry(window->winId()), dropped);
        QVERIFY(!window->isMaximized());
        QVERIFY(buttonFollowsWindow(window, titleBar));
    }

    // However the window's state was changed behind the title bar's back,
    // its maximise button shows that state, and a click on it or a double
    // click on the title gives the other one.
    void maxButtonFollowsTheWindow_data()
    {
        QTest::addColumn<Dragged>("dragged");
        QTest::addColumn<StateChange>("change");
        QTest::addColumn<bool>("onTitle"); // a double click on the title, not the button
        QTest::newRow("live, maximised by the manager, button")
            << Dragged::Live << StateChange::ManagerMaximises << false;
        QTest::newRow("playback, maximised by the manager, double click")
            << Dragged::Playback << StateChange::ManagerMaximises << true;
        QTest::newRow("live, maximised, minimised and brought back by a question, button")
            << Dragged::Live << StateChange::QuestionBringsBack << false;
        QTest::newRow("live, maximised, minimised and brought back by a question, double click")
            << Dragged::Live << StateChange::QuestionBringsBack << true;
    }

    void maxButtonFollowsTheWindow()
    {
        QFETCH(Dragged, dragged);
        QFETCH(StateChange, change);
        QFETCH(bool, onTitle);
        QWidget* window = nullptr;
        CustomTitleBar* titleBar = openDark(dragged, window);
        QVERIFY(titleBar);
        const QSize screen(1920, 1080);
        const QSize normal = display().geometry(window->winId()).size();
        switch (change) {
        case StateChange::ManagerMaximises:
            QVERIFY(maximisedByManager(window, screen));
            break;
        case StateChange::QuestionBringsBack: {
            auto* live = static_cast<LiveSpace*>(window);
            QVERIFY(clickMaxButton(window, titleBar, screen));
            QVERIFY(minimise(live));
            live->m_pMessageArea->customMsgProc(question(QStringLiteral("q6")));
            QVERIFY(shown(live));
            QVERIFY(shown(kezApp::self()->m_pTestQuestionManager->m_pTestOptionWidget));
            break;
        }
        }
        QVERIFY(buttonFollowsWindow(window, titleBar));
        const QSize other = window->isMaximized() ? normal : screen;
        if (onTitle) {
            // Left of the middle, where no button is.
            const QPoint at = onScreen(titleBar, QPoint(titleBar->width() / 2 - 60, 12));
            QVERIFY(!qobject_cast<QPushButton*>(titleBar->childAt(titleBar->width() / 2 - 60, 12)));
            QVERIFY(doubleClick(at));
        } else {
            QVERIFY(click(centreOnScreen(titleBar->maxButton())));
        }
        QVERIFY(shownAtSize(window, other));
        QVERIFY(buttonFollowsWindow(window, titleBar));
    }

    // The emoji picker belongs to the live window: it is kept above it, and
    // goes when the window is minimised, hidden or closed, for good.
    void emojiPickerGoesWithTheLiveWindow_data()
    {
        QTest::addColumn<PickerOwnerGoes>("goes");
        QTest::newRow("minimised with its button, then restored") << PickerOwnerGoes::Minimised;
        QTest::newRow("minimised by the manager, then restored") << PickerOwnerGoes::MinimisedByManager;
        QTest::newRow("closed by a kick") << PickerOwnerGoes::Kicked;
        QTest::newRow("closed through its close box") << PickerOwnerGoes::Closed;
    }

    void emojiPickerGoesWithTheLiveWindow()
    {
        QFETCH(PickerOwnerGoes, goes);
        QPointer<LiveSpace> live = openLive();
        QVERIFY(live);
        QPointer<EmojiWidget> picker = openPicker(live);
        QVERIFY(picker);
        const unsigned long pickerId = picker->winId();
        QCOMPARE(display().transientFor(pickerId), live->winId());
        switch (goes) {
        case PickerOwnerGoes::Minimised:
        case PickerOwnerGoes::MinimisedByManager: {
            if (goes == PickerOwnerGoes::Minimised) {
                QVERIFY(minimise(live));
            } else {
                display().minimise(live->winId());
                QVERIFY(iconified(live));
            }
            QVERIFY(!picker->isVisible());
            QVERIFY(!display().viewable(pickerId));
            display().activate(live->winId());
            QVERIFY(shown(live));
            // Back from the minimise, its button opens it in the normal
            // state and leaves the lesson on screen; the same button closes
            // it, and opens it again.
            const QPoint button = centreOnScreen(live->m_pMessageArea->m_pBtnEmoji);
            for (bool open : {true, false, true}) {
                QVERIFY(click(button));
                if (open) {
                    QVERIFY2(shown(picker), "the picker did not open");
                    QVERIFY(!display().hasNetState(pickerId, "_NET_WM_STATE_HIDDEN"));
                } else {
                    QVERIFY2(!picker->isVisible() && !display().viewable(pickerId), "the picker stayed open");
                }
                QVERIFY2(!display().iconic(live->winId()), "the live window was minimised");
                QVERIFY(display().viewable(live->winId()));
            }
            return;
        }
        case PickerOwnerGoes::Kicked:
            live->m_pMessageArea->customMsgProc(QStringLiteral("#*#*kick"));
            QVERIFY(QTest::qWaitFor([&] { return !live || !display().viewable(live->winId()); }, 10000));
            QVERIFY(settle());
            break;
        case PickerOwnerGoes::Closed: {
            QVERIFY(click(centreOnScreen(live->m_pTitleBar->closeButton())));
            QVERIFY(shown(live->m_pCloseMsgBox));
            QVERIFY(click(centreOnScreen(live->m_pCloseMsgBox->okButton())));
            QTRY_VERIFY_WITH_TIMEOUT(!live, 10000);
            QVERIFY(!picker);
            QVERIFY(settle());
            break;
        }
        }
        if (picker) {
            QVERIFY(!picker->isVisible());
            QVERIFY2(!display().viewable(pickerId), "the picker stayed on screen");
        }
    }

    // A window closed and gone before the program has handled all that the
    // display reports of it (the device check right after its show, the live
    // window on a kick): no question about it ends in Qt's error handler.
    void closedWindowLeavesNoXcbError_data()
    {
        QTest::addColumn<bool>("kick");
        QTest::newRow("device check") << false;
        QTest::newRow("live window, kicked") << true;
    }

    void closedWindowLeavesNoXcbError()
    {
        QFETCH(bool, kick);
        LogCapture log;
        LiveSpace* live = kick ? openLive() : nullptr;
        QVERIFY(!kick || live);
        kezApp* app = kezApp::self();
        QPointer<QWidget> closed;
        if (kick) {
            closed = live;
            live->m_pMessageArea->customMsgProc(QStringLiteral("#*#*kick"));
        } else {
            app->openDeviceCheck();
            closed = app->m_pDeviceCheck;
            app->closeDeviceCheck();
        }
        QTRY_VERIFY(!closed);
        QVERIFY(settle());
        const QStringList errors = log.lines().filter(QStringLiteral("XCB error"));
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    }

    // The answer panel opens in the live window's bottom-right corner, 5 px
    // in from both sides, measured from where the manager shows the window.
    void answerPanelOpensInTheLiveWindowsCorner_data()
    {
        QTest::addColumn<bool>("maximisedAndMinimised");
        QTest::newRow("window on screen") << false;
        QTest::newRow("maximised window brought back by the question") << true;
    }

    void answerPanelOpensInTheLiveWindowsCorner()
    {
        QFETCH(bool, maximisedAndMinimised);
        LiveSpace* live = openLive();
        QVERIFY(live);
        TestOptionWidget* panel = nullptr;
        if (maximisedAndMinimised) {
            QVERIFY(clickMaxButton(live, live->m_pTitleBar, QSize(1920, 1080)));
            QVERIFY(minimise(live));
            live->m_pMessageArea->customMsgProc(question(QStringLiteral("q8")));
            panel = kezApp::self()->m_pTestQuestionManager->m_pTestOptionWidget;
            QVERIFY(shown(live));
            QVERIFY(settle());
        } else {
            panel = pushQuestion(live, QStringLiteral("q5"));
        }
        QVERIFY(shown(panel));
        // Where the manager shows the window once it is back.
        const QRect frame(display().place(live->winId()), display().geometry(live->winId()).size());
        QCOMPARE(display().place(panel->winId()),
                 frame.bottomRight() + QPoint(1, 1) - QPoint(panel->width() + 5, panel->height() + 5));
    }
};

int main(int argc, char* argv[])
{
    WmDisplay wm;
    if (!wm.start()) {
        fprintf(stderr, "%s\n", qPrintable(wm.error()));
        return 1;
    }
    s_display = &wm;
    return runTestWithApp<TestWindowManager>(argc, argv, __FILE__);
}

#include "test_windowmanager.moc"
