// Window chrome: title bar buttons and modes, the confirmation box, the
// navigation button.

#include <QFrame>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QtTest>

#include "CustomBtnWidget.h"
#include "CustomMsgBox.h"
#include "WindowPlacement.h"
#include "CustomTitleBar.h"
#include "TestMain.h"

// Each private slot is one test of the title bar, the confirmation box, window placement or the
// navigation button.
class TestChrome : public QObject
{
    Q_OBJECT

private slots:
    // The maximise button shows its window's state and asks for the other
    // one, also after the state was changed another way (the manager, a
    // drag, a quiz question).
    void maximiseFollowsTheWindow()
    {
        QWidget window;
        // The window owns the bar through its parent. Mode 1 is the dark bar that shows a maximise
        // button, as modesLayOutTheirOwnElements checks.
        auto* bar = new CustomTitleBar(1, 1366, 48, &window);
        // The bar only emits requests. Wiring them to the window makes clicks change its state,
        // and the button must then follow that real state.
        connect(bar, &CustomTitleBar::signal_btnMaxClick, &window, &QWidget::showMaximized);
        connect(bar, &CustomTitleBar::signal_btnNormalClick, &window, &QWidget::showNormal);
        window.show();
        QSignalSpy maxSpy(bar, &CustomTitleBar::signal_btnMaxClick);
        QSignalSpy normalSpy(bar, &CustomTitleBar::signal_btnNormalClick);
        // This sheet is captured while the window is normal, with the maximise icon, and serves as
        // the reference for every later return to normal.
        const QString maxStyle = bar->maxButton()->styleSheet();
        QVERIFY(maxStyle.contains(QStringLiteral("CustomTitleBarMax.png")));

        QTest::mouseClick(bar->maxButton(), Qt::LeftButton);
        QCOMPARE(maxSpy.count(), 1);
        QVERIFY(window.isMaximized());
        QVERIFY(bar->maxButton()->styleSheet().contains(QStringLiteral("CustomTitleBarNormal.png")));
        QVERIFY(!bar->isNormalState());

        // While maximised the same button asks for normal: normalSpy rises and maxSpy stays at 1.
        QTest::mouseClick(bar->maxButton(), Qt::LeftButton);
        QCOMPARE(normalSpy.count(), 1);
        QCOMPARE(maxSpy.count(), 1);
        QVERIFY(!window.isMaximized());
        QCOMPARE(bar->maxButton()->styleSheet(), maxStyle);
        QVERIFY(bar->isNormalState());

        // Maximising the window directly, without the bar, must still switch the icon.
        window.showMaximized();
        QVERIFY(bar->maxButton()->styleSheet().contains(QStringLiteral("CustomTitleBarNormal.png")));
        QTest::mouseClick(bar->maxButton(), Qt::LeftButton);
        QCOMPARE(normalSpy.count(), 2);
        QVERIFY(!window.isMaximized());

        // Minimised while maximised, brought back normal.
        window.showMaximized();
        // After minimising a maximised window and then showing it normal, the icon must be back to
        // maximise, so the next click maximises again.
        window.showMinimized();
        window.showNormal();
        QCOMPARE(bar->maxButton()->styleSheet(), maxStyle);
        QTest::mouseClick(bar->maxButton(), Qt::LeftButton);
        QCOMPARE(maxSpy.count(), 2);
        QVERIFY(window.isMaximized());

        // A window already maximised when the bar comes into it.
        auto* later = new CustomTitleBar(1, 1366, 48);
        later->setParent(&window);
        QVERIFY(later->maxButton()->styleSheet().contains(QStringLiteral("CustomTitleBarNormal.png")));
    }

    void buttonsEmitTheirSignals()
    {
        // Mode 0 is built with a 844-pixel width and a 48-pixel height.
        CustomTitleBar bar(0, 844, 48);
        bar.show();
        QSignalSpy minSpy(&bar, &CustomTitleBar::signal_btnMinClick);
        QSignalSpy closeSpy(&bar, &CustomTitleBar::signal_btnCloseClick);
        QSignalSpy doubleSpy(&bar, &CustomTitleBar::signal_doubleClick);
        QTest::mouseClick(bar.minButton(), Qt::LeftButton);
        QTest::mouseClick(bar.closeButton(), Qt::LeftButton);
        // The double-click at (300, 20) lands on the bar itself, away from its buttons.
        QTest::mouseDClick(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(300, 20));
        QCOMPARE(minSpy.count(), 1);
        QCOMPARE(closeSpy.count(), 1);
        QCOMPARE(doubleSpy.count(), 1);
        // The bar keeps its given height, and its width never drops below the 844 it was built
        // with.
        QCOMPARE(bar.height(), 48);
        QVERIFY(bar.minimumWidth() >= 844);
    }

    void modesLayOutTheirOwnElements()
    {
        // isVisible only reports true once the top-level widget is shown, so each bar is shown
        // before its children are checked.
        CustomTitleBar light(0, 844, 48);
        light.show();
        // The light bar (#F7F7F7) has return and refresh buttons and no maximise or settings
        // buttons. The dark bar (#444647) is the reverse and also shows its title label.
        QVERIFY(light.m_pReturnBtn->isVisible());
        QVERIFY(light.refreshButton()->isVisible());
        QVERIFY(!light.maxButton()->isVisible());
        QVERIFY(!light.settingButton()->isVisible());
        QVERIFY(light.styleSheet().contains(QStringLiteral("#F7F7F7")));

        CustomTitleBar dark(1, 1366, 48);
        dark.show();
        QVERIFY(!dark.m_pReturnBtn->isVisible());
        QVERIFY(!dark.refreshButton()->isVisible());
        QVERIFY(dark.maxButton()->isVisible());
        QVERIFY(dark.settingButton()->isVisible());
        QVERIFY(dark.m_pTitleLabel->isVisible());
        QVERIFY(dark.styleSheet().contains(QStringLiteral("#444647")));
    }

    void refreshPlaysOnceAndBringsTheButtonBack()
    {
        CustomTitleBar bar(0, 844, 48);
        bar.show();
        QVERIFY2(bar.refreshMovie()->isValid(), "update.gif should load");
        QSignalSpy updateSpy(&bar, &CustomTitleBar::signal_btnUpdateClick);
        // A click emits the update request, swaps the button for the animation label and plays the
        // movie at 180, which QMovie reads as a percentage of normal speed.
        QTest::mouseClick(bar.refreshButton(), Qt::LeftButton);
        QCOMPARE(updateSpy.count(), 1);
        QVERIFY(!bar.refreshButton()->isVisible());
        QVERIFY(bar.refreshGifLabel()->isVisible());
        QCOMPARE(bar.refreshMovie()->speed(), 180);
        // Near its last frames the animation ends and the button returns.
        QTRY_VERIFY_WITH_TIMEOUT(bar.refreshButton()->isVisible(), 5000);
        QVERIFY(!bar.refreshGifLabel()->isVisible());
        QCOMPARE(bar.refreshMovie()->state(), QMovie::NotRunning);
    }

    void refreshComesBackWhenTheAnimationIsMissing()
    {
        CustomTitleBar bar(0, 844, 48);
        bar.show();
        // The movie is pointed at a missing file. The update request is still emitted, but the
        // button never disappears and the label never shows.
        bar.refreshMovie()->setFileName(QStringLiteral("./image/no-such-animation.gif"));
        QSignalSpy updateSpy(&bar, &CustomTitleBar::signal_btnUpdateClick);
        QTest::mouseClick(bar.refreshButton(), Qt::LeftButton);
        QCOMPARE(updateSpy.count(), 1);
        QVERIFY(bar.refreshButton()->isVisible());
        QVERIFY(!bar.refreshGifLabel()->isVisible());
    }

    void settingsPopupOpensAndClosesOnAbout()
    {
        CustomTitleBar bar(1, 1366, 48);
        // The popup is created by calling the slot directly. The QPointer turns null once the
        // popup is deleted.
        bar.slot_btnSettingClick();
        QPointer<QWidget> popup = bar.settingPopup();
        QVERIFY(popup);
        QCOMPARE(popup->size(), QSize(120, 40));
        QCOMPARE(popup->objectName(), QStringLiteral("setBgWidget"));
        auto* about = popup->findChild<QPushButton*>();
        // The 120 by 40 popup holds a single push button, the "关于" (about) entry, and clicking it
        // must destroy the popup.
        QCOMPARE(about->text(), QStringLiteral("关于"));
        QTest::mouseClick(about, Qt::LeftButton);
        QTRY_VERIFY(!popup);
    }

    void messageBoxButtons()
    {
        // The box is heap-allocated and watched through a QPointer, because closing it deletes it.
        QPointer<CustomMsgBox> box = new CustomMsgBox(QStringLiteral("确认关闭吗？"));
        box->show();
        QCOMPARE(box->size(), QSize(360, 180));
        QCOMPARE(box->windowTitle(), QStringLiteral("Kezora"));
        QCOMPARE(box->textLabel()->text(), QStringLiteral("确认关闭吗？"));
        QVERIFY(box->cancelButton()->isVisible());
        QSignalSpy okSpy(box.data(), &CustomMsgBox::signal_btnOkClick);
        QSignalSpy cancelSpy(box.data(), &CustomMsgBox::signal_btnCancelClick);
        // The OK and cancel buttons only emit their signals, once each; neither one hides or
        // deletes the box.
        QTest::mouseClick(box->okButton(), Qt::LeftButton);
        QTest::mouseClick(box->cancelButton(), Qt::LeftButton);
        QCOMPARE(okSpy.count(), 1);
        QCOMPARE(cancelSpy.count(), 1);
        // The box does not close itself on either button; its close button does.
        QVERIFY(box->isVisible());
        QTest::mouseClick(box->closeButton(), Qt::LeftButton);
        // Only the close button ends the box, and QTRY_VERIFY waits until the deletion has turned
        // the pointer null.
        QTRY_VERIFY(!box);
    }

    void messageBoxWithoutCancel()
    {
        // Passing true leaves out the cancel button, while OK and close remain.
        CustomMsgBox box(QStringLiteral("确认关闭直播间吗？"), true);
        // This box lives on the stack, so delete-on-close is turned off to keep a close from
        // deleting it.
        box.setAttribute(Qt::WA_DeleteOnClose, false);
        box.show();
        QVERIFY(box.okButton()->isVisible());
        QVERIFY(!box.cancelButton()->isVisible());
        QVERIFY(box.closeButton()->isVisible());
    }

    void windowPlacement_data()
    {
        // Rows give the owner window's rectangle and where a 360 by 180 box must land on a 1920 by
        // 1080 screen.
        QTest::addColumn<QRect>("owner");
        QTest::addColumn<QRect>("expected");
        const QRect none;
        // Centring gives x = 100 + (1000 - 360) / 2 = 420 and y = 50 + (700 - 180) / 2 = 310.
        QTest::newRow("centred on its window") << QRect(100, 50, 1000, 700) << QRect(420, 310, 360, 180);
        // An empty owner rectangle centres the box on the screen instead: (1920 - 360) / 2 = 780
        // and (1080 - 180) / 2 = 450.
        QTest::newRow("no window: centred on the screen") << none << QRect(780, 450, 360, 180);
        // The centred x would be -900 + 320 = -580, which is clamped to the left edge at 0. The y
        // of 310 needs no change.
        QTest::newRow("window half off the left edge") << QRect(-900, 100, 1000, 600) << QRect(0, 310, 360, 180);
        // The centred point (1720, 1210) is clamped to the screen's far corner for the box: 1920 -
        // 360 = 1560 and 1080 - 180 = 900.
        QTest::newRow("window below the screen") << QRect(1500, 1000, 800, 600) << QRect(1560, 900, 360, 180);
        // An owner smaller than the box still centres it, with negative offsets: 600 - 130 = 470
        // and 400 - 60 = 340.
        QTest::newRow("window smaller than the box") << QRect(600, 400, 100, 60) << QRect(470, 340, 360, 180);
    }

    void windowPlacement()
    {
        QFETCH(QRect, owner);
        QFETCH(QRect, expected);
        QCOMPARE(WindowPlacement::centred(QSize(360, 180), owner, QRect(0, 0, 1920, 1080)), expected);
    }

    void newWindowsOpenOverTheActiveWindow()
    {
        QWidget owner;
        // The owner is placed explicitly, and that placement must survive being shown.
        owner.setGeometry(40, 30, 600, 400);
        owner.show();
        // A window its code placed keeps its place.
        QCOMPARE(owner.geometry().topLeft(), QPoint(40, 30));
        // The owner is made active, because new windows are centred over the active one.
        QApplication::setActiveWindow(&owner);
        QVERIFY(QTest::qWaitForWindowActive(&owner));

        QPointer<CustomMsgBox> box = new CustomMsgBox(QStringLiteral("确认关闭吗？"));
        box->show();
        // The box's centre must match the owner's frame centre, which includes the window frame.
        QCOMPARE(box->geometry().center(), owner.frameGeometry().center());
        // Once shown, the box stays where it is (or where the user moved it).
        box->move(5, 5);
        box->hide();
        box->show();
        QCOMPARE(box->pos(), QPoint(5, 5));
        delete box;

        QApplication::setActiveWindow(&owner);
        QVERIFY(QTest::qWaitForWindowActive(&owner));
        QWidget other;
        other.resize(300, 200);
        other.show();
        // Centred up to the width of a window frame.
        QVERIFY((other.geometry().center() - owner.frameGeometry().center()).manhattanLength() <= 8);
        // Popups and children are placed by their own code.
        QWidget popup(nullptr, Qt::Popup);
        popup.resize(50, 50);
        popup.move(700, 500);
        popup.show();
        // A popup keeps the position it was moved to, within the same slack.
        QVERIFY((popup.geometry().topLeft() - QPoint(700, 500)).manhattanLength() <= 8);
    }

    void modalWindowStaysAboveWindowsShownLater()
    {
        // Counts ZOrderChange events to detect when the widget is restacked.
        class ZOrderCount : public QWidget
        {
        public:
            int raised = 0;

        protected:
            bool event(QEvent* event) override
            {
                if (event->type() == QEvent::ZOrderChange)
                    ++raised;
                return QWidget::event(event);
            }
        };
        ZOrderCount modal;
        modal.setWindowModality(Qt::ApplicationModal);
        modal.resize(200, 100);
        modal.show();
        QTRY_COMPARE(QApplication::activeModalWidget(), &modal);
        // Z-order changes left over from the modal's own show are flushed before the baseline
        // count is taken.
        QCoreApplication::processEvents();
        const int before = modal.raised;
        QWidget later;
        later.resize(400, 300);
        later.show();
        // Showing another window must raise the modal again, which appears as at least one new
        // z-order change.
        QTRY_VERIFY(modal.raised > before);
    }

    void navigationButtonEmitsOnReleaseAnywhere()
    {
        CustomBtnWidget button(QStringLiteral("border-image:url(./image/courseListStart.png)"), 180, 100,
                               QStringLiteral("开始上课"), 0);
        button.show();
        QSignalSpy clickSpy(&button, &CustomBtnWidget::signal_click);
        // The press is inside the 180 by 100 button and the release far outside it, yet exactly
        // one click is emitted.
        QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, QPoint(500, 500));
        QCOMPARE(clickSpy.count(), 1);
        QCOMPARE(button.size(), QSize(180, 100));
    }

    void selectionStyles_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("selectedText");
        QTest::addColumn<QString>("unselectedText");
        // Types 1 and 3 share one style and type 2 has its own. Each sheet must begin with these
        // declarations, and the underline shows only while the button is selected.
        QTest::newRow("type 1") << 1 << QStringLiteral("color:#000000;font-weight:500;font-size:16px;")
                                << QStringLiteral("color:rgba(0,0,0,0.45);font-weight:500;font-size:16px;");
        QTest::newRow("type 2") << 2 << QStringLiteral("color:#3A5EAA;font-weight:400;font-size:14px;")
                                << QStringLiteral("color:rgba(0,0,0,0.65);font-weight:400;font-size:14px;");
        QTest::newRow("type 3") << 3 << QStringLiteral("color:#000000;font-weight:500;font-size:16px;")
                                << QStringLiteral("color:rgba(0,0,0,0.45);font-weight:500;font-size:16px;");
    }
    void selectionStyles()
    {
        QFETCH(int, type);
        QFETCH(QString, selectedText);
        QFETCH(QString, unselectedText);
        CustomBtnWidget tab(QString(), 50, 30, QStringLiteral("待学习"), type);
        tab.show();
        tab.setSelected(true);
        QVERIFY(tab.underline()->isVisible());
        QVERIFY(tab.textLabel()->styleSheet().startsWith(selectedText));
        tab.setSelected(false);
        QVERIFY(!tab.underline()->isVisible());
        QVERIFY(tab.textLabel()->styleSheet().startsWith(unselectedText));
    }

    void navigationSelectionChangesBackground()
    {
        CustomBtnWidget button(QString(), 180, 100, QStringLiteral("我的课程"), 0);
        button.setSelected(true);
        // The whole sheets are compared exactly. When selected, a translucent white background
        // applies through the object-name selector; otherwise the plain orange background returns.
        QCOMPARE(button.styleSheet(), QStringLiteral("QWidget#CustomBtnWidget{background-color:rgba(255,255,255,0.2)}"));
        button.setSelected(false);
        QCOMPARE(button.styleSheet(), QStringLiteral("background-color:#DF5F3F;"));
    }
};

KEZ_TEST_MAIN_WITH_APP(TestChrome)
#include "test_chrome.moc"
