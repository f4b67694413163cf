/*
 * Implements the live lesson's chat column: it builds the list, tool row and input, takes text,
 * file and barrage messages from the IM module and event handler, and sends typed text through the
 * IM module. Each received text first goes through customMsgProc, which runs teacher commands and
 * reports whether the text is chat; chat then passes the teacher-only filter and becomes a row
 * through addChatItem. Mute state lives in m_bChatEnabled and is saved to Config together with the
 * room id. Shown messages are also kept as ChatRecord copies, capped at kMaxRows, so the
 * teacher-only toggle can rebuild the list from them.
 */
#include "LiveSpaceMessageArea.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QXmlStreamReader>

#include "CallBackEventCustom.h"
#include "ChatListWidget.h"
#include "ChatMessageBoxItem.h"
#include "ChatWire.h"
#include "Config.h"
#include "CustomTextEdit.h"
#include "EmojiWidget.h"
#include "IMModule.h"
#include "JmcppMessage.h"
#include "LiveSpace.h"
#include "TestQuestionManager.h"
#include "ToastWidget.h"
#include "kezApp.h"

namespace {

// Cap shared by the rows handed to the chat list and by the ChatRecord copies.
constexpr int kMaxRows = 100;
// Largest JChat file, in bytes, that becomes a row; a bigger one only raises a toast.
constexpr qint64 kMaxLibraryFile = 8388608;
// Config group for the mute state that setChatEnabled writes and restoreMuteState reads.
const QString kGroup = QStringLiteral("sendMsg");

void toast(const QString& text)
{
    ToastWidget::instance()->showToast(text, 4);
}

} // namespace

LiveSpaceMessageArea::LiveSpaceMessageArea(int width, int height, QWidget* parent) : QWidget(parent)
{
    setupLayout(width, height);
    connect(m_pBtnSend, &QPushButton::clicked, this, &LiveSpaceMessageArea::slot_btnSendClick);
    connect(m_pInputEdit.data(), &QTextEdit::textChanged, this, &LiveSpaceMessageArea::slot_inputTextChange);
    connect(m_pBtnEmoji, &QPushButton::clicked, this, &LiveSpaceMessageArea::slot_onClickEmojiBtn);
    connect(m_pBtnViewTeacher, &QPushButton::toggled, this, &LiveSpaceMessageArea::slot_viewTeacherEnable);
    kezApp* app = kezApp::self();
    // IM signals are wired only when the module already exists at construction.
    if (IMModule* im = app->m_pImModule) {
        connect(im, &IMModule::signal_jchatOnMessageReceive, this, &LiveSpaceMessageArea::slot_onJchatRecvMessage);
        connect(im, &IMModule::signal_jchatOnMessageReceiveFile, this, &LiveSpaceMessageArea::slot_onJchatRecvFile);
        connect(im, &IMModule::signal_onEasemobRecvMsg, this, &LiveSpaceMessageArea::slot_onEasemobRecvMsg);
        connect(im, &IMModule::signal_onEasemobRecvFileMsg, this, &LiveSpaceMessageArea::slot_onEasemobRecvFile);
    }
    if (app->m_pEventHandler)
        connect(app->m_pEventHandler.get(), &CallBackEventCustom::signal_IMRecvBarrageMsg, this,
                &LiveSpaceMessageArea::slot_onIMRecvBarrageMessage);

    // Runs after setupLayout, because setChatEnabled dereferences the input, emoji and send
    // buttons.
    restoreMuteState();
    // The word list is read from the working directory once per widget; if the file cannot be
    // opened, sensitiveWordsText keeps its prior value and is parsed anyway.
    QFile words(QStringLiteral("./sensitive-words"));
    if (words.open(QIODevice::ReadOnly))
        sensitiveWordsText = QString::fromUtf8(words.readAll());
    m_listSensitiveWords = ChatWire::sensitiveWordList(sensitiveWordsText);
}

ChatListWidget* LiveSpaceMessageArea::chatList() const
{
    // The static cast holds because setupLayout creates m_pMsgListWidget as a ChatListWidget.
    return static_cast<ChatListWidget*>(m_pMsgListWidget);
}

LiveSpaceMessageArea::~LiveSpaceMessageArea()
{
    // Only the ChatRecord copies are owned here; the widgets are Qt children.
    qDeleteAll(m_listChatRecord);
}

void LiveSpaceMessageArea::setupLayout(int width, int height)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_StyledBackground);
    setMinimumSize(width, height);
    setMaximumWidth(width);
    setObjectName(QStringLiteral("LiveSpaceMessageArea"));
    setStyleSheet(QStringLiteral("QWidget#LiveSpaceMessageArea{background-color:#1B1D1F;}"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QLabel(QStringLiteral("消息区"), this);
    // The 360 px matches the chat column width that QuestionResultPage subtracts when centring
    // over the video.
    header->setFixedSize(360, 48);
    header->setAlignment(Qt::AlignCenter);
    header->setStyleSheet(QStringLiteral("QLabel{color:#FFFFFF;font-size:18px;font-weight:500;"
                                         "font-family:Microsoft YaHei;background-color:#35373B;}"));
    layout->addWidget(header);

    m_pMsgListWidget = new ChatListWidget(QColor(0x1B, 0x1D, 0x1F), this);
    m_pMsgListWidget->setFrameShape(QFrame::NoFrame);
    m_pMsgListWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pMsgListWidget->setFocusPolicy(Qt::NoFocus);
    // The bar rules name the list's own bar: the hidden bars of every
    // bubble's text would match them too, and be measured through them
    // whenever a bubble lays out.
    m_pMsgListWidget->verticalScrollBar()->setObjectName(QStringLiteral("chatListBar"));
    m_pMsgListWidget->setStyleSheet(QStringLiteral(
        "QListWidget{background-color:#1B1D1F;color:#000000;border:none;outline:none;}"
        "QListWidget::item:hover,QListWidget::item:pressed{background-color:#1B1D1F;border:none;outline:none;}"
        "QScrollBar#chatListBar:vertical{width:12px;border:none;border-radius:6px;background:rgb(27,29,31);}"
        "QScrollBar#chatListBar::handle:vertical{background:rgb(100,100,100);border-radius:4px;}"
        "QScrollBar#chatListBar::add-line:vertical,QScrollBar#chatListBar::sub-line:vertical{height:0px;}"));
    layout->addWidget(m_pMsgListWidget);

    auto* toolRow = new QWidget(this);
    toolRow->setObjectName(QStringLiteral("hboxWidget"));
    toolRow->setFixedHeight(40);
    toolRow->setStyleSheet(QStringLiteral("QWidget#hboxWidget{background-color:#27292D;}"));
    auto* toolLayout = new QHBoxLayout(toolRow);
    toolLayout->setContentsMargins(0, 0, 0, 0);
    toolLayout->setSpacing(0);
    m_pBtnEmoji = new QPushButton(toolRow);
    m_pBtnEmoji->setFixedSize(32, 32);
    m_pBtnEmoji->setStyleSheet(QStringLiteral("QPushButton{border-image:url(./image/btnEmoji.png);}"
                                              "QPushButton:hover,QPushButton:pressed{"
                                              "border-image:url(./image/btnEmojihover.png);}"));
    m_pBtnViewTeacher = new QPushButton(toolRow);
    m_pBtnViewTeacher->setFixedSize(30, 16);
    m_pBtnViewTeacher->setCheckable(true);
    m_pBtnViewTeacher->setStyleSheet(QStringLiteral("QPushButton{border-image:url(./image/viewTeacherClose.png);}"
                                                    "QPushButton:checked{border-image:url(./image/viewTeacher.png);}"));
    auto* viewLabel = new QLabel(QStringLiteral("只看老师"), toolRow);
    viewLabel->setFixedHeight(40);
    viewLabel->setStyleSheet(QStringLiteral("QLabel{color:#FFFFFF;font-size:14px;font-weight:400;"
                                            "font-family:Microsoft YaHei;}"));
    toolLayout->addSpacing(10);
    toolLayout->addWidget(m_pBtnEmoji);
    toolLayout->addStretch();
    toolLayout->addWidget(m_pBtnViewTeacher);
    toolLayout->addSpacing(8);
    toolLayout->addWidget(viewLabel);
    toolLayout->addSpacing(8);
    layout->addWidget(toolRow);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setLineWidth(2);
    line->setStyleSheet(QStringLiteral("color:#414346;"));
    layout->addWidget(line);

    auto* sendRow = new QWidget(this);
    sendRow->setObjectName(QStringLiteral("msgSendArea"));
    sendRow->setFixedSize(width, 56);
    sendRow->setStyleSheet(QStringLiteral("QWidget#msgSendArea{background-color:#27292D;}"));
    auto* sendLayout = new QHBoxLayout(sendRow);
    sendLayout->setContentsMargins(0, 0, 0, 0);
    sendLayout->setSpacing(0);
    m_pInputEdit = new CustomTextEdit(sendRow);
    m_pInputEdit->setFixedSize(270, 48);
    m_pInputEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pInputEdit->setPlaceholderText(QStringLiteral("请输入消息"));
    m_pInputEdit->setStyleSheet(QStringLiteral("QTextEdit{font-size:16px;font-weight:400;font-family:Microsoft YaHei;"
                                               "color:#6D7278;background:transparent;border:none;}"));
    m_pBtnSend = new QPushButton(QStringLiteral("发送"), sendRow);
    m_pBtnSend->setFixedSize(64, 30);
    m_pBtnSend->setStyleSheet(QStringLiteral(
        "QPushButton{border-radius:15px;font-size:16px;font-weight:500;font-family:Microsoft YaHei;"
        "background-color:#DF5F3F;color:rgba(255,255,255,0.49);}"
        "QPushButton:hover{color:rgba(255,255,255,1);}"
        "QPushButton:disabled{background-color:#444547;}"));
    // Starts disabled; slot_inputTextChange enables it once the input has text and chat is
    // enabled.
    m_pBtnSend->setEnabled(false);
    sendLayout->addSpacing(5);
    sendLayout->addWidget(m_pInputEdit);
    sendLayout->addSpacing(3);
    sendLayout->addSpacing(5);
    sendLayout->addWidget(m_pBtnSend);
    sendLayout->addSpacing(5);
    layout->addWidget(sendRow);
}

void LiveSpaceMessageArea::restoreMuteState()
{
    Config* config = Config::instance();
    const bool enabled = config->getValue(kGroup, QStringLiteral("enableMsg")).toBool();
    const QString room = config->getValue(kGroup, QStringLiteral("enableMsgCourseId")).toString();
    // The role is taken even when the stored room differs; setChatEnabled reuses it when a barrage
    // message toggles mute.
    m_strMuteRole = config->getValue(kGroup, QStringLiteral("enableMsgRole")).toString();
    // A stored mute applies only when it was saved for the current room id; setChatEnabled then
    // recomputes m_bTeacherMuted from the restored role.
    if (!enabled && room == kezApp::self()->m_strRoomId)
        setChatEnabled(false);
}

bool LiveSpaceMessageArea::customMsgProc(QString strMsg)
{
    kezApp* app = kezApp::self();
    // Outside room mode 2 no text is read as a command, so every text is returned as chat.
    if (app->m_nRoomMode != 2)
        return true;
    switch (ChatWire::commandOf(strMsg)) {
    case ChatWire::Command::EnableMsg:
        // A teacher mute or unmute records the teacher role, so setChatEnabled sets
        // m_bTeacherMuted on a mute and clears it on an unmute.
        m_strMuteRole = QStringLiteral("teacher");
        setChatEnabled(true);
        return false;
    case ChatWire::Command::DisableMsg:
        m_strMuteRole = QStringLiteral("teacher");
        setChatEnabled(false);
        return false;
    case ChatWire::Command::SpeakerEnableMsg:
    case ChatWire::Command::SpeakerDisableMsg:
        // Speaker commands are ignored while the teacher holds the mute, so a speaker cannot lift
        // it; they are still consumed. Any speaker command other than g_strCmdSpeakerEnableMsg
        // mutes.
        if (!m_bTeacherMuted) {
            m_strMuteRole = QStringLiteral("speaker");
            setChatEnabled(strMsg == g_strCmdSpeakerEnableMsg);
        }
        return false;
    case ChatWire::Command::TestStart:
        // Each command is consumed even when its handler object is missing, so it never shows as a
        // chat row.
        if (app->m_pTestQuestionManager)
            app->m_pTestQuestionManager->showTestOptionWidget(strMsg);
        return false;
    case ChatWire::Command::TestEnd:
        if (app->m_pTestQuestionManager)
            app->m_pTestQuestionManager->endTestQuestion();
        return false;
    case ChatWire::Command::Kick:
        if (app->m_pLiveSpace) {
            // The live window closes first, then the removal toast is shown.
            app->m_pLiveSpace->close();
            toast(QStringLiteral("你已被移出直播间"));
        }
        return false;
    case ChatWire::Command::WorkStart:
        startWork(strMsg);
        return false;
    case ChatWire::Command::WorkEnd:
        // The work-end page is shown only for lesson kind 0; other kinds just consume the command.
        if (app->m_nLessonKind == 0 && app->m_pLiveSpace)
            app->m_pLiveSpace->showTamblePage(false, strMsg);
        return false;
    case ChatWire::Command::None:
        break;
    }
    return true;
}

void LiveSpaceMessageArea::startWork(const QString& strMsg)
{
    kezApp* app = kezApp::self();
    // Kind 0 opens the page with the message; kind 1 starts the editor, first asking for a cookie
    // when none is held; other kinds do nothing.
    if (app->m_nLessonKind == 0) {
        if (app->m_pLiveSpace)
            app->m_pLiveSpace->showTamblePage(true, strMsg);
    } else if (app->m_nLessonKind == 1) {
        if (app->m_strCookieValue.isEmpty())
            app->m_httpBase.onTokenToCookie(true); // the reply starts the editor
        else if (app->isWendleEditorInstalled())
            app->startupWendleEditor();
    }
}

void LiveSpaceMessageArea::slot_btnSendClick()
{
    if (!m_bChatEnabled)
        return;
    // Example: a send at 100 s and a click at 102 s give 2 < 3, so it is refused; at 103 s it goes
    // ahead.
    const quint32 now = static_cast<quint32>(QDateTime::currentSecsSinceEpoch());
    if (static_cast<quint64>(now) - m_nLastSendTime < 3) {
        toast(QStringLiteral("消息发送频繁"));
        return;
    }
    // Stored before the emptiness and word checks, so a refused attempt also starts a new 3-second
    // window.
    m_nLastSendTime = now;
    if (!m_pInputEdit)
        return;
    // The rich input is flattened to wire text with emoji tags and capped before the checks, so
    // they see exactly what would be sent.
    QString text = htmlToMessage(m_pInputEdit->toHtml());
    if (text.isEmpty()) {
        toast(QStringLiteral("请输入消息！"));
        return;
    }
    text = ChatWire::capChatText(text);
    if (ChatWire::containsSensitiveWord(m_listSensitiveWords, text)) {
        toast(QStringLiteral("消息中含有敏感词，无法发送"));
        return;
    }
    // Receivers would obey it as the teacher's command or show it as the teacher's text.
    if (ChatWire::isReservedForTeacher(text)) {
        qDebug() << "LiveSpaceMessageArea::slot_btnSendClick refused a teacher form";
        toast(QStringLiteral("该消息格式不支持发送"));
        return;
    }
    kezApp* app = kezApp::self();
    if (!app->m_pImModule)
        return;
    app->m_pImModule->onImSendMsg(text);
    // The message is echoed and the input cleared only when the module reports ready; otherwise
    // the typed text stays for another try.
    if (app->m_pImModule->m_bReady) {
        addChatItem(app->m_strStudentName, text, 0, true, false);
        if (m_pInputEdit)
            m_pInputEdit->clear();
    }
}

QString LiveSpaceMessageArea::htmlToMessage(const QString& html) const
{
    QXmlStreamReader reader(html);
    // depth counts open p elements; text outside them, such as the head's style, is skipped.
    int depth = 0;
    QString result;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // A parse error ends the walk and returns what was read up to then.
        if (reader.hasError())
            break;
        if (token == QXmlStreamReader::StartElement && reader.name() == QLatin1String("p")) {
            ++depth;
        } else if (token == QXmlStreamReader::EndElement && reader.name() == QLatin1String("p")) {
            // Each paragraph ends in a newline: paragraphs "a" and "b" give "a\nb\n", which the
            // final chop turns into "a\nb".
            result += QLatin1Char('\n');
            --depth;
        } else if (depth > 0) {
            if (token == QXmlStreamReader::Characters) {
                result += reader.text();
            } else if (token == QXmlStreamReader::StartElement && reader.name() == QLatin1String("img")) {
                for (const QXmlStreamAttribute& attribute : reader.attributes()) {
                    if (attribute.name() == QLatin1String("src"))
                        result += ChatWire::emojiTag(attribute.value().toString());
                }
            }
        }
    }
    // Only one trailing newline is removed, so an empty last paragraph still leaves one.
    if (result.endsWith(QLatin1Char('\n')))
        result.chop(1);
    return result;
}

void LiveSpaceMessageArea::slot_inputTextChange()
{
    if (m_pInputEdit)
        m_pBtnSend->setEnabled(m_bChatEnabled && !m_pInputEdit->toPlainText().isEmpty());
}

void LiveSpaceMessageArea::slot_onClickEmojiBtn()
{
    LiveSpace* live = kezApp::self()->m_pLiveSpace;
    if (!live)
        return;
    // The picker is made once, owned by the live window and reused; connecting only at creation
    // keeps insertEmoji from running twice per pick.
    if (!live->m_pEmojiWidget) {
        live->m_pEmojiWidget = new EmojiWidget(live);
        live->m_pEmojiWidget->setToggleButton(m_pBtnEmoji);
        connect(live->m_pEmojiWidget, &EmojiWidget::signal_emojiClicked, this, &LiveSpaceMessageArea::insertEmoji);
    }
    EmojiWidget* picker = live->m_pEmojiWidget;
    // Example: a 1600-px live window, a 300-px picker and this 360-px column give x = 1600 - 150 -
    // 360 + 24 = 1114, in live-window coordinates mapped to global.
    picker->toggle(live->mapToGlobal(
        QPoint(live->width() - picker->width() / 2 - width() + 24, live->height() - picker->height() - 95)));
}

void LiveSpaceMessageArea::insertEmoji(const QString& picPath)
{
    if (!m_pInputEdit || !m_bChatEnabled)
        return;
    // The input is rebuilt from its own wire text plus the new tag, so its HTML is regenerated
    // each time rather than edited in place.
    const QString current = htmlToMessage(m_pInputEdit->toHtml());
    qDebug() << "LiveSpaceMessageArea::insertEmoji" << current;
    // The typed text stays text; only emoji tags of the local folder become pictures.
    const QString text = current + ChatWire::inputEmojiTag(picPath);
    m_pInputEdit->setHtml(ChatWire::richChatHtml(text));
    m_pInputEdit->setFocus();
    m_pInputEdit->moveCursor(QTextCursor::End);
}

void LiveSpaceMessageArea::setChatEnabled(bool enable)
{
    Config* config = Config::instance();
    m_bChatEnabled = enable;
    if (!enable) {
        // Nothing picked while muted may reach the input.
        LiveSpace* live = kezApp::self()->m_pLiveSpace;
        if (live && live->m_pEmojiWidget)
            live->m_pEmojiWidget->hide();
    }
    if (m_pInputEdit) {
        if (!enable)
            m_pInputEdit->clear();
        // Muting clears the input and shows the muted placeholder; unmuting enables the input but
        // leaves the send button to slot_inputTextChange.
        m_pInputEdit->setPlaceholderText(enable ? QString() : QStringLiteral("禁言中"));
        m_pInputEdit->setEnabled(enable);
    }
    m_pBtnEmoji->setEnabled(enable);
    if (!enable)
        m_pBtnSend->setEnabled(false);
    // Written on every change, with the room id and role, for restoreMuteState on the next
    // construction.
    config->setValue(kGroup, QStringLiteral("enableMsg"), enable);
    config->setValue(kGroup, QStringLiteral("enableMsgCourseId"), kezApp::self()->m_strRoomId);
    config->setValue(kGroup, QStringLiteral("enableMsgRole"), m_strMuteRole);
    // Only a mute issued under the teacher role blocks speaker commands in customMsgProc.
    m_bTeacherMuted = !enable && m_strMuteRole == QLatin1String("teacher");
}

bool LiveSpaceMessageArea::passesFilter(const QString& text) const
{
    return !m_bOnlyTeacher || ChatWire::isTeacherText(text);
}

void LiveSpaceMessageArea::slot_onIMRecvBarrageMessage(std::string roomId,
                                                       std::vector<ZEGO::EXPRESS::ZegoBarrageMessageInfo> messageList)
{
    if (QString::fromStdString(roomId) != kezApp::self()->m_strRoomId)
        return;
    for (const ZEGO::EXPRESS::ZegoBarrageMessageInfo& message : messageList) {
        const QString text = QString::fromStdString(message.message);
        // The two barrage control texts toggle mute under the current m_strMuteRole and are never
        // shown; any other text is chat.
        if (text == ChatWire::kBarrageUnmute)
            setChatEnabled(true);
        else if (text == ChatWire::kBarrageMute)
            setChatEnabled(false);
        else if (passesFilter(text))
            addChatItem(QString::fromStdString(message.fromUser.userName), text, 0, false, false);
    }
}

void LiveSpaceMessageArea::slot_onEasemobRecvMsg(QString strUsername, QString strMsg, QString strNickname)
{
    qDebug() << "LiveSpaceMessageArea::slot_onEasemobRecvMsg" << strUsername << strMsg;
    // Command texts stop here; chat that fails the teacher-only filter is neither shown nor
    // recorded.
    if (customMsgProc(strMsg) && passesFilter(strMsg))
        addChatItem(strNickname, strMsg, 0, false, false);
}

void LiveSpaceMessageArea::slot_onJchatRecvMessage(Jmcpp::MessagePtr msgPtr)
{
    if (!msgPtr)
        return;
    // Non-text content yields an empty string that still goes through customMsgProc.
    const auto* content = std::get_if<Jmcpp::TextContent>(&msgPtr->content);
    const QString text = content ? QString::fromStdString(content->text) : QString();
    const QString sender = QString::fromStdString(msgPtr->sender.username);
    qDebug() << "LiveSpaceMessageArea::slot_onJchatRecvMessage"
             << "text msg id:" << msgPtr->id << sender << text;
    if (!customMsgProc(text))
        return;
    // The display name comes from the IM module's user lookup, or the raw username when there is
    // no module.
    const QString name = kezApp::self()->m_pImModule ? kezApp::self()->m_pImModule->onImGetUserInfo(sender) : sender;
    if (passesFilter(text))
        addChatItem(name, text, 0, false, false);
}

void LiveSpaceMessageArea::slot_onEasemobRecvFile(QString strUsername, QString fileName, QString fileSize,
                                                  QString strUuid, QString strNickname)
{
    Q_UNUSED(strUsername)
    Q_UNUSED(strUuid)
    bool ok = false;
    // An unparsable size string becomes 0 bytes in the row.
    const qint64 bytes = fileSize.toLongLong(&ok);
    addReceivedFile(strNickname, fileName, ok ? bytes : 0);
}

void LiveSpaceMessageArea::slot_onJchatRecvFile(Jmcpp::MessagePtr msgPtr)
{
    const auto* file = msgPtr ? std::get_if<Jmcpp::FileContent>(&msgPtr->content) : nullptr;
    if (!file)
        return;
    const QString sender = QString::fromStdString(msgPtr->sender.username);
    const QString fileName = QString::fromStdString(file->fileName);
    qDebug() << "slot_onJchatRecvFile file:" << msgPtr->id << sender << QString::fromStdString(file->mediaId)
             << fileName << file->fileSize;
    if (file->fileSize > kMaxLibraryFile) {
        toast(QStringLiteral("文件大于8M，不能发送"));
        return;
    }
    const QString name = kezApp::self()->m_pImModule ? kezApp::self()->m_pImModule->onImGetUserInfo(sender) : sender;
    addReceivedFile(name, fileName, file->fileSize);
}

void LiveSpaceMessageArea::addReceivedFile(const QString& name, const QString& fileName, qint64 byteCount)
{
    // A sender's folder parts never reach the row: the file is stored under its base name.
    addChatItem(name, ChatWire::fileRowText(ChatWire::receivedFileName(fileName), byteCount), 1, false, false);
}

void LiveSpaceMessageArea::addChatItem(const QString& name, const QString& text, int kind, bool isSelf,
                                       bool rebuilding)
{
    // Made inside the list's viewport, where the list keeps row widgets:
    // moving a finished bubble there would polish each styled part again.
    auto* bubble = new ChatMessageBoxItem(kind, m_pMsgListWidget->viewport());
    bubble->initData(name, text, kind, isSelf);
    auto* item = new QListWidgetItem;
    item->setData(Qt::UserRole + 1, QStringLiteral("data"));
    // Rows cannot be selected, so clicking a bubble leaves no selection highlight.
    item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
    // A row that already has the bubble's final size is not placed and
    // painted again when the height pass finds the height unchanged.
    item->setSizeHint(bubble->rowSize());
    chatList()->appendRow(item, bubble, kMaxRows);
    connect(bubble, &ChatMessageBoxItem::signal_adjuestSize, this, [this, item](QSize size) {
        // Equal sizes return early, so repeated size reports from a bubble cost no relayout.
        if (item->sizeHint() == size)
            return;
        item->setSizeHint(size);
        // Placed now rather than while painting, which would paint the rows
        // twice; only the rows changed, so only they are painted again.
        m_pMsgListWidget->doItemsLayout();
        m_pMsgListWidget->viewport()->update();
    });
    // Rebuilds from m_listChatRecord pass true, so re-shown rows are not recorded twice.
    if (rebuilding)
        return;
    m_listChatRecord.append(new ChatRecord{name, text, kind, isSelf});
    // Example: the 101st record makes the size 101 > 100, so the oldest is deleted and 100 remain.
    if (m_listChatRecord.size() > kMaxRows)
        delete m_listChatRecord.takeFirst();
}

void LiveSpaceMessageArea::slot_viewTeacherEnable(bool b)
{
    m_bOnlyTeacher = b;
    while (m_pMsgListWidget->count() > 0)
        chatList()->removeFirstRow();
    // Only recorded messages come back, so texts the filter dropped while teacher-only was on do
    // not reappear when it is turned off; own messages are filtered like any other.
    for (const ChatRecord* record : m_listChatRecord) {
        if (!b || ChatWire::isTeacherText(record->text))
            addChatItem(record->name, record->text, record->kind, record->isSelf, true);
    }
}
