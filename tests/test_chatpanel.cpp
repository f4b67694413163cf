// The chat panel: send rules, teacher command dispatch from chat, SEI and
// barrage, mute persistence per room, the teacher-only filter, received files.

#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include "AvKitFixture.h"
#include "CallBackEventCustom.h"
#include "ChatItemTextEdit.h"
#include "ChatMessageBoxItem.h"
#include "ChatWire.h"
#include "Config.h"
#include "CustomTextEdit.h"
#include "EmojiButton.h"
#include "EmojiWidget.h"
#include "IMModule.h"
#include "JmcppMessage.h"
#include "LiveSpace.h"
#include "LiveSpaceMessageArea.h"
#include "QuestionResultPage.h"
#include "StyleNames.h"
#include "TestQuestionManager.h"
#include "ToastWidget.h"
#include "WebPageWidget.h"

using namespace AvKitFixture;
using ZEGO::EXPRESS::ZegoBarrageMessageInfo;

namespace {

// The room used as both the lesson and the room id. Mute state is stored together with this id,
// and a panel restores it only for the same room.
const QString kRoom = QStringLiteral("teacher_31");
// Toast texts the panel shows for a send that comes too fast, a text with a sensitive word, and a
// text in a refused form. They are compared exactly.
const QString kTooFast = QStringLiteral("消息发送频繁");
const QString kRefused = QStringLiteral("消息中含有敏感词，无法发送");
const QString kUnsupported = QStringLiteral("该消息格式不支持发送");

// Records what the panel hands to the chat back end.
class RecordingIm : public IMModule
{
public:
    // The prefixed nick lets libraryMessagesUseTheDisplayName check that library messages are
    // shown under this lookup, not under the raw user name.
    QString onImGetUserInfo(QString userName) override { return QStringLiteral("nick-") + userName; }
    // Records instead of sending, so each test compares exactly what left the panel.
    void onImSendMsg(QString text) override { m_listSent << text; }
    QStringList m_listSent;
};

// Reads the shared toast's label. init resets it to empty, so a test that caused no toast compares
// against an empty string.
QString toastText()
{
    return ToastWidget::instance()->textLabel()->text();
}

// Reads a key in the "sendMsg" settings group, where the panel persists mute state, its room and
// the role that set it.
QString sendValue(const QString& key)
{
    return Config::instance()->getValue(QStringLiteral("sendMsg"), key).toString();
}

// Only the text and the sender's user name are filled in. The room is passed separately when the
// barrage signal is emitted.
ZegoBarrageMessageInfo barrageOf(const QString& text)
{
    ZegoBarrageMessageInfo info;
    info.message = text.toStdString();
    info.fromUser.userName = "barrage-user";
    return info;
}

// Yields null if the row's widget is not a ChatMessageBoxItem.
ChatMessageBoxItem* bubbleAt(const QListWidget* list, int row)
{
    return qobject_cast<ChatMessageBoxItem*>(list->itemWidget(list->item(row)));
}

// A library file message from user "t1". Its size is what
// libraryFileOfMoreThanEightMegabytesIsRefused checks against the limit.
Jmcpp::MessagePtr fileMessage(const std::string& name, std::int64_t size)
{
    auto message = std::make_shared<Jmcpp::Message>();
    message->sender.username = "t1";
    message->content = Jmcpp::FileContent{name, size, "media-1"};
    return message;
}

} // namespace

class TestChatPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Mute tests write settings, so the config file must not sit in KEZ_BIN_DIR. The engine
        // must start before any panel is built.
        QVERIFY(!Config::instance()->fileName().startsWith(QStringLiteral(KEZ_BIN_DIR)));
        QVERIFY(startEngine());
    }

    // Rebuilds the whole setup for each test. Room mode 2 makes chat commands take effect, and
    // enableMsg set true stops a mute saved by an earlier test from being restored. The recording
    // back end and quiz are installed on the app before the panel is built, and the tests then
    // reach the panel by emitting m_pIm's signals.
    void init()
    {
        kezApp* app = kezApp::self();
        setLesson(kRoom);
        app->m_strRoomId = kRoom;
        app->m_nRoomMode = 2;
        app->m_nLessonKind = 0;
        app->m_strStudentName = QStringLiteral("小明");
        Config::instance()->setValue(QStringLiteral("sendMsg"), QStringLiteral("enableMsg"), true);
        m_pIm = new RecordingIm();
        m_pIm->m_bReady = true;
        app->m_pImModule = m_pIm;
        m_pQuiz = new TestQuestionManager();
        app->m_pTestQuestionManager = m_pQuiz;
        m_pArea = new LiveSpaceMessageArea(360, 514);
        // Showing an empty toast clears the label left by an earlier test.
        ToastWidget::instance()->showToast(QString(), 4);
    }

    void cleanup()
    {
        // The panel is deleted before the back end and quiz it was built with. Clearing the app's
        // pointer keeps later code from reaching the freed back end.
        delete m_pArea;
        delete m_pQuiz;
        delete m_pIm;
        kezApp::self()->m_pImModule = nullptr;
    }

    void sendRules_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("sent"); // empty: nothing sent
        QTest::addColumn<QString>("toast");
        QTest::newRow("plain") << "hello" << "hello" << "";
        QTest::newRow("two paragraphs") << "one\ntwo" << "one\ntwo" << "";
        // The text is cut to 80 characters before sending, and the cut text is what the bubble and
        // back end get.
        QTest::newRow("100 characters cut to 80") << QString(100, 'a') << QString(80, 'a') << "";
        QTest::newRow("markup typed as text") << "<b>x</b>" << "<b>x</b>" << "";
        QTest::newRow("empty") << "" << "" << "请输入消息！";
        QTest::newRow("sensitive word") << "你是笨蛋" << "" << kRefused;
        // Sensitive words are matched regardless of letter case.
        QTest::newRow("sensitive word in other case") << "What the FuCk" << "" << kRefused;
        // Receivers would obey these or show them as the teacher's: refused for their form.
        QTest::newRow("teacher command") << "#*#*kick" << "" << kUnsupported;
        QTest::newRow("quiz payload") << "#*#*st{\"index\":\"9\"}" << "" << kUnsupported;
        QTest::newRow("teacher text") << "~t~thi all" << "" << kUnsupported;
        // When text is both teacher text and holds a sensitive word, the sensitive-word refusal is
        // the one shown.
        QTest::newRow("teacher text with a sensitive word") << "~t~t笨蛋" << "" << kRefused;
        QTest::newRow("marker alone is no teacher text") << "~t~t" << "~t~t" << "";
        // The leading blank means the text does not start with the command prefix, so it is sent
        // as ordinary text.
        QTest::newRow("command with a leading blank") << " #*#*kick" << " #*#*kick" << "";
    }
    void sendRules()
    {
        QFETCH(QString, input);
        QFETCH(QString, sent);
        QFETCH(QString, toast);
        m_pArea->m_pInputEdit->setPlainText(input);
        m_pArea->slot_btnSendClick();
        QCOMPARE(m_pIm->m_listSent, sent.isEmpty() ? QStringList() : QStringList{sent});
        QCOMPARE(toastText(), toast);
        // A sent text adds exactly one row, and a refused or empty one adds none.
        QCOMPARE(m_pArea->m_pMsgListWidget->count(), sent.isEmpty() ? 0 : 1);
        // A sent text clears the input; a refused one keeps it.
        QCOMPARE(m_pArea->m_pInputEdit->toPlainText(), sent.isEmpty() ? input : QString());
    }

    void sendWithEmojiNormalisesAndCapsByTags_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("sent");
        const QString tag7 = ChatWire::emojiTagForNumber(7);
        const QString tag1 = ChatWire::emojiTagForNumber(1);
        // Any img whose file is emoji07.png becomes tag 7, whatever its folder or width.
        QTest::newRow("picture of any folder and size") << "<img src=\"/x/y/emoji07.png\" width=\"40\"/>" << tag7;
        // Each tag raises the 80-letter cap by its own length of 67. With two tags the cap is 214,
        // the tags take 134, and 214 - 134 = 80 letters remain.
        QTest::newRow("two emoji allow 80 + 134")
            << "<img src=\"./image/chat/emoji01.png\"/><img src=\"./image/chat/emoji07.png\"/>" + QString(100, 'a')
            << tag1 + tag7 + QString(80, 'a');
        // The cap of 80 + 67 cuts the tag after 100 letters in two: only the tag is left out.
        QTest::newRow("tag split by the cap") << QString(100, 'b') + "<img src=\"./image/chat/emoji07.png\"/>"
                                              << QString(100, 'b');
        // The cap of 80 + 134 splits the second tag only; the first one fits and stays.
        QTest::newRow("second of two tags split by the cap")
            << QString(100, 'c') + "<img src=\"./image/chat/emoji01.png\"/><img src=\"./image/chat/emoji07.png\"/>"
            << QString(100, 'c') + tag1;
    }
    void sendWithEmojiNormalisesAndCapsByTags()
    {
        QFETCH(QString, html);
        QFETCH(QString, sent);
        m_pArea->m_pInputEdit->setHtml(html);
        // A picture alone counts as content, so the send button is enabled before any text is
        // typed.
        QVERIFY(m_pArea->m_pBtnSend->isEnabled());
        m_pArea->slot_btnSendClick();
        QCOMPARE(m_pIm->m_listSent, QStringList{sent});
    }

    // The empty click already starts the rate limit, so "second", sent right after it, is refused
    // as too fast and reaches nothing.
    void sendsTooFastEvenAfterAnEmptyClick()
    {
        m_pArea->slot_btnSendClick();
        QCOMPARE(toastText(), QStringLiteral("请输入消息！"));
        m_pArea->m_pInputEdit->setPlainText(QStringLiteral("second"));
        m_pArea->slot_btnSendClick();
        QCOMPARE(toastText(), kTooFast);
        QVERIFY(m_pIm->m_listSent.isEmpty());
        // Moving the last send time three seconds back is enough for the next send to pass.
        m_pArea->m_nLastSendTime -= 3; // three seconds later
        m_pArea->slot_btnSendClick();
        QCOMPARE(m_pIm->m_listSent, QStringList{QStringLiteral("second")});
        // A clock set back never blocks.
        m_pArea->m_nLastSendTime = std::numeric_limits<quint32>::max() + quint64(10);
        m_pArea->m_pInputEdit->setPlainText(QStringLiteral("third"));
        m_pArea->slot_btnSendClick();
        // "third" went out as well, so the list holds two texts.
        QCOMPARE(m_pIm->m_listSent.size(), 2);
    }

    // With the back end not ready, no bubble is made and the text stays in the input for a later
    // try.
    void backEndNotReadyShowsNothingAndKeepsTheInput()
    {
        m_pIm->m_bReady = false;
        m_pArea->m_pInputEdit->setPlainText(QStringLiteral("early"));
        m_pArea->slot_btnSendClick();
        QCOMPARE(m_pArea->m_pMsgListWidget->count(), 0);
        QCOMPARE(m_pArea->m_pInputEdit->toPlainText(), QStringLiteral("early"));
    }

    void dispatchReturnsFalseForCommands_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("chat");
        // customMsgProc returns false for a command it consumes, and true for text to be shown as
        // chat.
        QTest::newRow("quiz start") << "#*#*st{\"index\":\"1\"}" << false;
        QTest::newRow("quiz end") << "#*#*et" << false;
        QTest::newRow("work end") << "#*#*emk" << false;
        QTest::newRow("mute") << "#*#*disableMsg" << false;
        // A teacher marker in front of a command makes the whole text chat, so the command is not
        // obeyed.
        QTest::newRow("teacher text") << "~t~t#*#*kick" << true;
        QTest::newRow("chat") << "hi" << true;
    }
    void dispatchReturnsFalseForCommands()
    {
        QFETCH(QString, text);
        QFETCH(bool, chat);
        QCOMPARE(m_pArea->customMsgProc(text), chat);
        // The same text then arrives as a received message. Once both steps have run, chat text
        // has one row and commands have none.
        emit m_pIm->signal_onEasemobRecvMsg(QStringLiteral("u1"), text, QStringLiteral("老师"));
        QCOMPARE(m_pArea->m_pMsgListWidget->count(), chat ? 1 : 0);
    }

    // In any room mode other than 2, a mute command is shown as a chat row and leaves the input
    // enabled.
    void roomModeOtherThanTwoMakesCommandsChat()
    {
        kezApp::self()->m_nRoomMode = 1;
        emit m_pIm->signal_onEasemobRecvMsg(QStringLiteral("u1"), QStringLiteral("#*#*disableMsg"), QStringLiteral("s"));
        QCOMPARE(m_pArea->m_pMsgListWidget->count(), 1);
        QVERIFY(m_pArea->m_pInputEdit->isEnabled());
    }

    // The quiz manager's log lines show that "st" handed the whole command to the question widget
    // and that "et" ended the question.
    void quizCommandsReachTheQuiz()
    {
        LogCapture capture;
        const QString question = QStringLiteral("#*#*st{\"index\":\"4\",\"selectNum\":2}");
        QVERIFY(!m_pArea->customMsgProc(question));
        QVERIFY(capture.contains(QStringLiteral("showTestOptionWidget")));
        QVERIFY(capture.contains(QStringLiteral("#*#*st{")));
        QVERIFY(!m_pArea->customMsgProc(QStringLiteral("#*#*et")));
        QVERIFY(capture.contains(QStringLiteral("endTestQuestion")));
        // The unanswered question's result page: without a live window it is a
        // window of its own, which would close itself only after 3 s.
        QList<QuestionResultPage*> pages;
        // Ending an unanswered question leaves a result page as a top-level window. It is deleted
        // here rather than waited out.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* page = qobject_cast<QuestionResultPage*>(widget))
                pages << page;
        }
        QCOMPARE(pages.size(), 1);
        qDeleteAll(pages);
        // Without a quiz the commands are still consumed and do nothing.
        delete m_pQuiz;
        m_pQuiz = nullptr;
        // With the quiz deleted, "et" is still consumed (false), and nothing is shown.
        QVERIFY(!m_pArea->customMsgProc(QStringLiteral("#*#*et")));
    }

    void muteCommands_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("role");
        // Each row lists commands applied in order, the input state that results, and the role
        // saved in the settings.
        QTest::newRow("teacher mute") << QStringList{"#*#*disableMsg"} << false << "teacher";
        // A speaker cannot lift the teacher's mute, and the saved role stays "teacher".
        QTest::newRow("speaker unmute blocked by teacher mute")
            << QStringList{"#*#*disableMsg", "#*#*speakerEnableMsg"} << false << "teacher";
        // Once the teacher unmutes, a speaker's mute takes effect, and "speaker" is saved as the
        // role.
        QTest::newRow("speaker acts after teacher unmute")
            << QStringList{"#*#*disableMsg", "#*#*enableMsg", "#*#*speakerDisableMsg"} << false << "speaker";
        QTest::newRow("speaker mute and unmute")
            << QStringList{"#*#*speakerDisableMsg", "#*#*speakerEnableMsg"} << true << "speaker";
        // Repeating the mute changes nothing.
        QTest::newRow("repeated mute") << QStringList{"#*#*disableMsg", "#*#*disableMsg", "#*#*disableMsg"} << false
                                       << "teacher";
    }
    void muteCommands()
    {
        QFETCH(QStringList, texts);
        QFETCH(bool, enabled);
        QFETCH(QString, role);
        // A draft is typed first to check that muting clears it.
        m_pArea->m_pInputEdit->setPlainText(QStringLiteral("draft"));
        for (const QString& text : texts)
            m_pArea->customMsgProc(text);
        QCOMPARE(m_pArea->m_pInputEdit->isEnabled(), enabled);
        QCOMPARE(m_pArea->m_pBtnEmoji->isEnabled(), enabled);
        QCOMPARE(m_pArea->m_pInputEdit->placeholderText(), enabled ? QString() : QStringLiteral("禁言中"));
        // While muted, the draft is gone and send is disabled. When not muted, the draft is left
        // as it was.
        if (!enabled) {
            QVERIFY(m_pArea->m_pInputEdit->toPlainText().isEmpty());
            QVERIFY(!m_pArea->m_pBtnSend->isEnabled());
        }
        // The state is saved with the room id and the role, which is what
        // muteSurvivesReopeningOnlyInTheSameRoom relies on.
        QCOMPARE(Config::instance()->getValue("sendMsg", "enableMsg").toBool(), enabled);
        QCOMPARE(sendValue("enableMsgCourseId"), kRoom);
        QCOMPARE(sendValue("enableMsgRole"), role);
    }

    void barrage_data()
    {
        QTest::addColumn<QString>("room");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("rows");
        // In a barrage, "!@#$%^" mutes and "!@#$%^&" unmutes, and neither adds a row.
        QTest::newRow("mute") << kRoom << QStringList{"!@#$%^"} << false << 0;
        QTest::newRow("mute then unmute") << kRoom << QStringList{"!@#$%^", "!@#$%^&"} << true << 0;
        // A leading blank makes the mute text ordinary chat.
        QTest::newRow("mute text with a blank is chat") << kRoom << QStringList{" !@#$%^"} << true << 1;
        // Commands are not obeyed in a barrage and are shown as rows.
        QTest::newRow("commands are chat here") << kRoom << QStringList{"#*#*disableMsg", "hi"} << true << 2;
        // A barrage for another room is ignored entirely: no row is added and the mute text has no
        // effect.
        QTest::newRow("other room") << "teacher_99" << QStringList{"!@#$%^", "hi"} << true << 0;
    }
    void barrage()
    {
        QFETCH(QString, room);
        QFETCH(QStringList, texts);
        QFETCH(bool, enabled);
        QFETCH(int, rows);
        std::vector<ZegoBarrageMessageInfo> list;
        for (const QString& text : texts)
            list.push_back(barrageOf(text));
        // Sent through the app's event handler, the same path the engine's barrage takes.
        emit kezApp::self()->m_pEventHandler->signal_IMRecvBarrageMsg(room.toStdString(), list);
        QCOMPARE(m_pArea->m_pInputEdit->isEnabled(), enabled);
        QCOMPARE(m_pArea->m_pMsgListWidget->count(), rows);
    }

    // A barrage unmute lifts the teacher's mute as well, so the speaker's later mute takes effect
    // with the role "speaker".
    void barrageUnmuteLiftsTheTeacherMute()
    {
        m_pArea->customMsgProc(QStringLiteral("#*#*disableMsg"));
        emit kezApp::self()->m_pEventHandler->signal_IMRecvBarrageMsg(kRoom.toStdString(), {barrageOf("!@#$%^&")});
        m_pArea->customMsgProc(QStringLiteral("#*#*speakerDisableMsg"));
        QCOMPARE(sendValue("enableMsgRole"), QStringLiteral("speaker"));
        QVERIFY(!m_pArea->m_pInputEdit->isEnabled());
    }

    void muteSurvivesReopeningOnlyInTheSameRoom()
    {
        // The mute is saved in the settings, so a new panel for the same room starts muted.
        m_pArea->customMsgProc(QStringLiteral("#*#*disableMsg"));
        delete m_pArea;
        m_pArea = new LiveSpaceMessageArea(360, 514);
        QVERIFY(!m_pArea->m_pInputEdit->isEnabled());
        // The restored teacher mute still blocks the speaker's unmute.
        m_pArea->customMsgProc(QStringLiteral("#*#*speakerEnableMsg"));
        QVERIFY(!m_pArea->m_pInputEdit->isEnabled());
        delete m_pArea;
        // A new panel for another room ignores the saved mute and shows the normal placeholder.
        kezApp::self()->m_strRoomId = QStringLiteral("teacher_32");
        m_pArea = new LiveSpaceMessageArea(360, 514);
        QVERIFY(m_pArea->m_pInputEdit->isEnabled());
        QCOMPARE(m_pArea->m_pInputEdit->placeholderText(), QStringLiteral("请输入消息"));
    }

    // The filter is on before anything arrives. The student's text and the bare marker are neither
    // shown nor kept in the history, while the teacher's text and one's own sent text are shown.
    void teacherOnlyFilter()
    {
        m_pArea->m_pBtnViewTeacher->setChecked(true);
        emit m_pIm->signal_onEasemobRecvMsg("u2", QStringLiteral("from a student"), QStringLiteral("同学"));
        emit m_pIm->signal_onEasemobRecvMsg("u2", QStringLiteral("~t~t"), QStringLiteral("同学"));
        emit m_pIm->signal_onEasemobRecvMsg("t1", QStringLiteral("~t~tfrom the teacher"), QStringLiteral("老师"));
        m_pArea->m_pInputEdit->setPlainText(QStringLiteral("mine"));
        m_pArea->slot_btnSendClick();
        QCOMPARE(m_pArea->m_pMsgListWidget->count(), 2);
        QCOMPARE(m_pArea->m_listChatRecord.size(), 2);
        // Turning the filter off rebuilds the list from the history, which holds only the two rows
        // kept.
        m_pArea->m_pBtnViewTeacher->setChecked(false);
        QCOMPARE(m_pArea->m_pMsgListWidget->count(), 2);
        // Turning it on again rebuilds with the filter, and only the teacher's row passes,
        // although one's own text was shown when it was sent.
        m_pArea->m_pBtnViewTeacher->setChecked(true);
        QCOMPARE(m_pArea->m_pMsgListWidget->count(), 1);
    }

    // The panel as it stands in the live window, with a few rows already:
    // each kind of message, once its bubble has settled, shows whole at the
    // bottom, in a row of the height the student sees.
    void newestRowSettlesAtTheBottom_data()
    {
        QTest::addColumn<QString>("text"); // empty: a received file
        QTest::addColumn<bool>("isSelf");
        QTest::addColumn<int>("height"); // 0: whatever the text's lines give
        // Heights are those of the newest row: 62 for a one-line bubble and 94 for a file row. 0
        // means the height is not checked.
        QTest::newRow("one-line text") << "老师好" << false << 62;
        QTest::newRow("link shrinks to its line") << "http://a.example/x" << false << 62;
        QTest::newRow("teacher link") << "~t~thttps://a.example/y" << false << 62;
        QTest::newRow("file") << "" << false << 94;
        QTest::newRow("teacher text with emoji") << "~t~t很好" + ChatWire::emojiTagForNumber(3) << false << 62;
        QTest::newRow("two lines") << QString(30, QChar(0x5b57)) << false << 0;
        QTest::newRow("paragraphs") << QStringLiteral("一\n二\n三\n四\n五") << false << 0;
        QTest::newRow("own text") << "我的回答" << true << 62;
    }
    void newestRowSettlesAtTheBottom()
    {
        QFETCH(QString, text);
        QFETCH(bool, isSelf);
        QFETCH(int, height);
        showPanel();
        // Eight rows come first, so the row under test is the ninth, at index 8.
        for (int i = 0; i < 8; ++i)
            emit m_pIm->signal_onEasemobRecvMsg("u", QStringLiteral("第%1行").arg(i), QStringLiteral("同学"));
        if (text.isEmpty()) {
            emit m_pIm->signal_onEasemobRecvFileMsg("t1", "notes.pdf", "2048", "uuid", QStringLiteral("老师"));
        } else if (isSelf) {
            m_pArea->m_pInputEdit->setPlainText(text);
            m_pArea->slot_btnSendClick();
        } else {
            emit m_pIm->signal_onEasemobRecvMsg("u", text, QStringLiteral("同学"));
        }
        QListWidget* list = m_pArea->m_pMsgListWidget;
        QCOMPARE(list->count(), 9);
        // The row does not change its height when its bubble settles.
        const int shownHeight = list->visualItemRect(list->item(8)).height();
        waitForSettledBubbles();
        verifyRowsAsShown();
        QCOMPARE(list->visualItemRect(list->item(8)).height(), shownHeight);
        if (height > 0)
            QCOMPARE(shownHeight, height);
    }

    // Rows arriving faster than the bubbles settle, past the 100-row limit,
    // and rebuilt by the teacher-only filter.
    void rowsStayInPlacePastTheLimitAndAfterTheFilter()
    {
        showPanel();
        // One text in three is a link without the marker. Of i = 0 to 104, the list keeps i = 5 to
        // 104, which holds 33 links (6, 9, ..., 102).
        for (int i = 0; i < 105; ++i) {
            const QString text = i % 3 == 0 ? QStringLiteral("http://a.example/%1").arg(i)
                                            : QStringLiteral("~t~t第%1行").arg(i);
            emit m_pIm->signal_onEasemobRecvMsg("t", text, QStringLiteral("老师"));
        }
        QCOMPARE(m_pArea->m_pMsgListWidget->count(), 100);
        waitForSettledBubbles();
        verifyRowsAsShown();
        // Returns early so that a failure here is not followed by failures from the filtered
        // rebuild.
        if (QTest::currentTestFailed())
            return;
        m_pArea->m_pBtnViewTeacher->setChecked(true);
        // 100 kept rows minus 33 links leaves 67 teacher rows.
        QCOMPARE(m_pArea->m_pMsgListWidget->count(), 67); // the links carry no teacher marker
        waitForSettledBubbles();
        verifyRowsAsShown();
    }

    // Rows are moved by copying what the screen shows: after rows of every
    // kind were added, past the row limit too, the screen shows what
    // painting the panel afresh shows.
    void screenMatchesAFreshPaint()
    {
        showPanel();
        const QStringList texts = {QStringLiteral("老师好"), QString(40, QChar(0x5b57)),
                                   "~t~t很好" + ChatWire::emojiTagForNumber(2), QStringLiteral("http://a.example/x"),
                                   QString(), QStringLiteral("一\n二\n三")};
        // The check waits until the screen, inside the list, shows the colour 1B1D1F, so the
        // window is really drawn before the first comparison.
        const QPoint inList = m_pArea->m_pMsgListWidget->viewport()->mapTo(m_pArea, QPoint(5, 5));
        QTRY_COMPARE(QColor(screenImage().pixel(inList)), QColor(0x1B, 0x1D, 0x1F));
        int added = 0;
        // Rows are added in steps until the totals reach 1, 4, 12 and then 104, cycling through
        // the six kinds, where the empty entry stands for a file. The last step goes past the
        // 100-row limit.
        for (int count : {1, 4, 12, 104}) {
            for (; added < count; ++added) {
                const QString& text = texts.at(added % texts.size());
                if (text.isEmpty())
                    emit m_pIm->signal_onEasemobRecvFileMsg("t1", "notes.pdf", "2048", "uuid", QStringLiteral("老师"));
                else
                    emit m_pIm->signal_onEasemobRecvMsg("u", text, QStringLiteral("同学"));
            }
            waitForSettledBubbles();
            // QTRY_COMPARE polls until the screen copy equals a fresh render of the panel, or the
            // wait times out.
            QTRY_COMPARE(screenImage(), freshImage());
        }
        QCOMPARE(m_pArea->m_pMsgListWidget->count(), 100);
        // Texts, a teacher's text, a link and a file: every bubble's named rules reach it.
        QCOMPARE(unreachedStyleNames(m_pArea), QStringList());
    }

    void rowsAndHistoryKeepTheLatestHundred()
    {
        for (int i = 0; i < 101; ++i)
            emit m_pIm->signal_onEasemobRecvMsg("u", QStringLiteral("~t~tline %1").arg(i), QStringLiteral("老师"));
        QCOMPARE(m_pArea->m_pMsgListWidget->count(), 100);
        QCOMPARE(m_pArea->m_listChatRecord.size(), 100);
        QCOMPARE(m_pArea->m_listChatRecord.first()->text, QStringLiteral("~t~tline 1"));
        // All kept rows carry the marker, so the filtered rebuild keeps all 100.
        m_pArea->slot_viewTeacherEnable(true);
        QCOMPARE(m_pArea->m_pMsgListWidget->count(), 100);
    }

    void libraryMessagesUseTheDisplayName()
    {
        auto message = std::make_shared<Jmcpp::Message>();
        message->sender.username = "s7";
        // A library text message has no display name of its own. Its name comes from
        // onImGetUserInfo("s7").
        message->content = Jmcpp::TextContent{"你好"};
        emit m_pIm->signal_jchatOnMessageReceive(message);
        QCOMPARE(m_pArea->m_listChatRecord.size(), 1);
        QCOMPARE(m_pArea->m_listChatRecord.first()->name, QStringLiteral("nick-s7"));
        QCOMPARE(m_pArea->m_listChatRecord.first()->text, QStringLiteral("你好"));
    }

    void receivedFiles_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("row");
        // The stored text is the marker, the name, a line break and the size. 2048 bytes is shown
        // as 2048 / 1024 = 2KB, a size under 1024 in bytes, and a size that is not a number as 0B.
        QTest::newRow("kilobytes") << "notes.pdf" << "2048" << "~t~tnotes.pdf\n2KB";
        QTest::newRow("bytes") << "a.txt" << "1023" << "~t~ta.txt\n1023B";
        QTest::newRow("size not a number") << "a.txt" << "big" << "~t~ta.txt\n0B";
        // Everything up to the last "/" or "\\" is dropped, so only the bare file name remains.
        QTest::newRow("folder parts dropped") << "../../.bashrc" << "10" << "~t~t.bashrc\n10B";
        QTest::newRow("windows folder parts dropped") << "..\\..\\x.bat" << "10" << "~t~tx.bat\n10B";
    }
    void receivedFiles()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, size);
        QFETCH(QString, row);
        // The filter is on, yet the file row is still recorded, because its text begins with the
        // teacher marker.
        m_pArea->m_pBtnViewTeacher->setChecked(true);
        emit m_pIm->signal_onEasemobRecvFileMsg("t1", fileName, size, "uuid", QStringLiteral("老师"));
        QCOMPARE(m_pArea->m_listChatRecord.size(), 1);
        QCOMPARE(m_pArea->m_listChatRecord.first()->text, row);
        // Kind 1 marks a file row, the kind that ChatMessageBoxItem(1) uses.
        QCOMPARE(m_pArea->m_listChatRecord.first()->kind, 1);
    }

    void libraryFileOfMoreThanEightMegabytesIsRefused()
    {
        // 8388608 bytes is exactly 8 x 1024 x 1024. It is accepted and shown as 8388608 / 1024 =
        // 8192KB, under the looked-up nick.
        emit m_pIm->signal_jchatOnMessageReceiveFile(fileMessage("exact.zip", 8388608));
        QCOMPARE(m_pArea->m_pMsgListWidget->count(), 1);
        QCOMPARE(m_pArea->m_listChatRecord.first()->text, QStringLiteral("~t~texact.zip\n8192KB"));
        QCOMPARE(m_pArea->m_listChatRecord.first()->name, QStringLiteral("nick-t1"));
        // One byte more is refused with a toast, and no row is added.
        emit m_pIm->signal_jchatOnMessageReceiveFile(fileMessage("big.zip", 8388609));
        QCOMPARE(m_pArea->m_pMsgListWidget->count(), 1);
        QCOMPARE(toastText(), QStringLiteral("文件大于8M，不能发送"));
    }

    void codeEditorLessonStartsTheEditor()
    {
        kezApp* app = kezApp::self();
        app->m_nLessonKind = 1;
        // The editor path points at nothing, so with a cookie present the panel can only show its
        // editor toast.
        g_strEditorPath = QStringLiteral("./no-such-editor");
        LogCapture capture;
        app->m_strCookieValue.clear();
        // Without a cookie, "smk" first asks HttpBase to turn the token into a cookie, as the log
        // shows.
        QVERIFY(!m_pArea->customMsgProc(QStringLiteral("#*#*smk")));
        QVERIFY(capture.contains(QStringLiteral("HttpBase::onTokenToCookie")));
        app->m_strCookieValue = QStringLiteral("c");
        QVERIFY(!m_pArea->customMsgProc(QStringLiteral("#*#*smk")));
        QCOMPARE(toastText(), QStringLiteral("请尽快安装Wendle编辑器"));
        // The cookie is cleared again so later tests do not start with one.
        app->m_strCookieValue.clear();
    }

    // The live window: SEI commands, Return, the emoji picker, kick.
    void liveWindowHostsThePanel()
    {
        kezApp* app = kezApp::self();
        LiveSpace* live = openLiveWindow();
        LiveSpaceMessageArea* area = live->m_pMessageArea;

        // SEI commands arrive through the event handler: "smk" with a url shows the web page and
        // "emk" hides it.
        emit app->m_pEventHandler->signal_onPlayerRecvSEI(QStringLiteral("#*#*smk{\"index\":\"1\",\"url\":\"u\"}"));
        QVERIFY(live->m_pWebPageWidget->isVisible());
        emit app->m_pEventHandler->signal_onPlayerRecvSEI(QStringLiteral("#*#*emk"));
        QVERIFY(!live->m_pWebPageWidget->isVisible());

        area->slot_onClickEmojiBtn();
        QVERIFY(live->m_pEmojiWidget && live->m_pEmojiWidget->isVisible());
        QSignalSpy picked(live->m_pEmojiWidget, &EmojiWidget::signal_emojiClicked);
        // The picker holds 15 buttons. Picking number 7 emits the path of emoji07.png.
        QCOMPARE(live->m_pEmojiWidget->findChildren<EmojiButton*>().size(), 15);
        area->m_pInputEdit->setPlainText(QStringLiteral("a<b"));
        pickEmoji(live, 7);
        QCOMPARE(picked.value(0).value(0).toString(), QStringLiteral("./image/chat/emoji07.png"));
        QTest::keyClick(area->m_pInputEdit.data(), Qt::Key_Return);
        QCOMPARE(area->m_listChatRecord.size(), 1);
        // Return sends the input, where "a<b" stays literal text and the picture becomes tag 7.
        QCOMPARE(area->m_listChatRecord.first()->text, "a<b" + ChatWire::emojiTagForNumber(7));

        emit app->m_pEventHandler->signal_onPlayerRecvSEI(QStringLiteral("#*#*kick"));
        // The kick is handled through the event loop, so events are drained before checking that
        // the window is hidden.
        drainEvents();
        QVERIFY(!live->isVisible());
        QCOMPARE(toastText(), QStringLiteral("你已被移出直播间"));
        closeLiveWindow(live);
    }

    // Muted with the picker open, by any channel: the picker closes, a
    // picked emoji is not inserted and "发送" sends nothing, whatever the
    // input holds. Unmuted, both work again.
    void mutedWithThePickerOpenSendsNothing_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("mute");
        QTest::addColumn<QString>("unmute");
        QTest::newRow("chat command") << "chat"
                                      << "#*#*disableMsg"
                                      << "#*#*enableMsg";
        QTest::newRow("SEI command") << "sei"
                                     << "#*#*disableMsg"
                                     << "#*#*enableMsg";
        QTest::newRow("speaker's command") << "chat"
                                           << "#*#*speakerDisableMsg"
                                           << "#*#*speakerEnableMsg";
        QTest::newRow("barrage mute text") << "barrage"
                                           << "!@#$%^"
                                           << "!@#$%^&";
    }

    void mutedWithThePickerOpenSendsNothing()
    {
        QFETCH(QString, channel);
        QFETCH(QString, mute);
        QFETCH(QString, unmute);
        kezApp* app = kezApp::self();
        LiveSpace* live = openLiveWindow();
        LiveSpaceMessageArea* area = live->m_pMessageArea;
        // Delivers a command through the chosen channel. The barrage channel calls the panel's
        // slot directly, for this test's room.
        const auto teacherSays = [&](const QString& text) {
            if (channel == QLatin1String("sei"))
                emit app->m_pEventHandler->signal_onPlayerRecvSEI(text);
            else if (channel == QLatin1String("barrage"))
                area->slot_onIMRecvBarrageMessage(kRoom.toStdString(), {barrageOf(text)});
            else
                area->customMsgProc(text);
        };

        QTest::mouseClick(area->m_pBtnEmoji, Qt::LeftButton);
        QPointer<EmojiWidget> picker = live->m_pEmojiWidget;
        QVERIFY(picker && picker->isVisible());
        teacherSays(mute);
        QCOMPARE(area->m_pInputEdit->placeholderText(), QStringLiteral("禁言中"));
        QVERIFY(!picker->isVisible());
        // The picker is hidden by now, but pickEmoji still clicks its button, and the panel must
        // not insert the emoji.
        pickEmoji(live, 7); // a click that was already on its way
        QVERIFY(area->m_pInputEdit->toPlainText().isEmpty());
        QVERIFY(!area->m_pBtnSend->isEnabled());
        area->m_pInputEdit->setPlainText(QStringLiteral("hi"));
        QVERIFY(!area->m_pBtnSend->isEnabled());
        // Both a real click and a direct slot call are tried. Neither may record a message.
        QTest::mouseClick(area->m_pBtnSend, Qt::LeftButton);
        area->slot_btnSendClick();
        QVERIFY(area->m_listChatRecord.isEmpty());

        teacherSays(unmute);
        // The typed "hi" is cleared, so after unmuting only the picked emoji is sent.
        area->m_pInputEdit->clear();
        QTest::mouseClick(area->m_pBtnEmoji, Qt::LeftButton);
        QVERIFY(picker->isVisible());
        pickEmoji(live, 7);
        QVERIFY(area->m_pBtnSend->isEnabled());
        QTest::mouseClick(area->m_pBtnSend, Qt::LeftButton);
        QCOMPARE(area->m_listChatRecord.size(), 1);
        QCOMPARE(area->m_listChatRecord.first()->text, ChatWire::emojiTagForNumber(7));
        QCOMPARE(toastText(), QString()); // not refused as too fast by the muted clicks
        closeLiveWindow(live);
    }

private:
    // A shown live window with its own chat back end, ready to send.
    LiveSpace* openLiveWindow()
    {
        kezApp* app = kezApp::self();
        // With no back end set, the window builds its own. It is marked ready only after the
        // window is shown and events have run.
        app->m_pImModule = nullptr; // the window makes its own
        auto* live = new LiveSpace(0, nullptr);
        app->m_pLiveSpace = live;
        live->show();
        drainEvents();
        app->m_pImModule->m_bReady = true;
        return live;
    }

    // A click on the picker's emoji of that number, shown or not.
    static void pickEmoji(LiveSpace* live, int number)
    {
        // Clicks by index even when the picker is hidden.
        for (EmojiButton* button : live->m_pEmojiWidget->findChildren<EmojiButton*>()) {
            if (button->m_nIndex == number)
                button->click();
        }
    }

    void closeLiveWindow(LiveSpace* live)
    {
        // After the window is deleted, the app points back at the recording back end that cleanup
        // deletes.
        delete live;
        kezApp::self()->m_pImModule = m_pIm;
    }

    void showPanel()
    {
        m_pArea->resize(360, 564); // beside the camera view in the 1366 x 768 live window
        m_pArea->show();
        // Waits for the window to be exposed, so that geometries and screen grabs are those
        // actually shown.
        QVERIFY(QTest::qWaitForWindowExposed(m_pArea));
    }

    QImage screenImage() const
    {
        // Copies what the screen shows for the panel's window, which is what moved rows leave
        // behind.
        const QPixmap shown = m_pArea->windowHandle()->screen()->grabWindow(m_pArea->winId());
        return shown.toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Renders the panel afresh. Both images are converted to RGB32, so they compare pixel for
    // pixel.
    QImage freshImage() const { return m_pArea->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // Each text or link bubble adjusts its height once, shortly after it is made.
    void waitForSettledBubbles()
    {
        const QListWidget* list = m_pArea->m_pMsgListWidget;
        // Polls each row until its bubble's adjust timer has stopped, or QTRY_VERIFY's timeout
        // fails the test.
        for (int row = 0; row < list->count(); ++row)
            QTRY_VERIFY(!bubbleAt(list, row)->adjustTimer()->isActive());
    }

    // Every bubble covers its row exactly with its text uncut, and the newest
    // row is whole at the bottom of the list.
    void verifyRowsAsShown()
    {
        const QListWidget* list = m_pArea->m_pMsgListWidget;
        for (int row = 0; row < list->count(); ++row) {
            const ChatMessageBoxItem* bubble = bubbleAt(list, row);
            const QRect rect = list->visualItemRect(list->item(row));
            // The bubble widget must sit exactly on its row, and the whole text document must fit
            // inside the edit, which must end inside the bubble.
            QCOMPARE(bubble->geometry().topLeft(), rect.topLeft());
            QCOMPARE(bubble->height(), rect.height());
            const ChatItemTextEdit* edit = bubble->textEdit();
            QVERIFY(edit->document()->size().height() <= edit->height());
            QVERIFY(edit->mapTo(bubble, QPoint(0, edit->height())).y() <= bubble->height());
        }
        const QScrollBar* bar = list->verticalScrollBar();
        // The list must be scrolled to its end, with the newest row wholly inside the viewport.
        QCOMPARE(bar->value(), bar->maximum());
        const QRect newest = list->visualItemRect(list->item(list->count() - 1));
        QVERIFY(newest.top() >= 0);
        QVERIFY(newest.bottom() < list->viewport()->height());
    }

    // Created in init and deleted in cleanup for each test. m_pQuiz may already be null, and
    // deleting null does nothing.
    RecordingIm* m_pIm = nullptr;
    TestQuestionManager* m_pQuiz = nullptr;
    LiveSpaceMessageArea* m_pArea = nullptr;
};

KEZ_TEST_MAIN_WITH_APP_IN_OWN_FOLDER(TestChatPanel, "KEZ_CHATPANEL_OWN_FOLDER")

#include "test_chatpanel.moc"
