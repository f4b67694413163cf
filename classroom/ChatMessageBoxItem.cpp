/*
 * Builds one chat row: a hidden time label, the sender's name, and one of three bubbles, chosen by
 * the constructor's kind and the text. Those bubbles are a file card, a link bubble with a copy
 * button, or a wrapping text bubble. initData must run once after construction: it colours the
 * name, cuts the teacher marker off and passes the shown text to one init method. Text and link
 * bubbles size their edit up front, lay the text out at its final width, then start a 20 ms
 * single-shot timer. When the timer fires, the edit is refitted to its document, and only if the
 * height changed does signal_adjuestSize report the new row size; until then rowSize gives the
 * list the size to use.
 */
#include "ChatMessageBoxItem.h"

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include "ChatItemTextEdit.h"
#include "ChatWire.h"
#include "ToastWidget.h"

namespace {

// initData fixes every row to this width, whichever bubble it holds.
constexpr int kBubbleWidth = 360;
// An emoji shows as a 16 x 16 picture in place of its tag.
constexpr int kEmojiPictureWidth = 16;
// Appended to each bubble edit's style sheet, so the text is drawn at the same 16 px size that
// chatFont measures with.
const QString kTextFont = QStringLiteral("font-size:16px;font-family:Microsoft YaHei;");

} // namespace

// The form is built before anything else. The timer has no parent, which is why the destructor
// stops and deletes it; only initTextMsg and initUrlMsg start it.
ChatMessageBoxItem::ChatMessageBoxItem(int kind, QWidget* parent) : QWidget(parent), m_nKind(kind)
{
    setupForm();
    m_pAdjustTimer = new QTimer();
    m_pAdjustTimer->setSingleShot(true);
    m_pAdjustTimer->setInterval(20);
    connect(m_pAdjustTimer, &QTimer::timeout, this, &ChatMessageBoxItem::slot_adjuestTimeout);
}

ChatMessageBoxItem::~ChatMessageBoxItem()
{
    if (m_pAdjustTimer->isActive())
        m_pAdjustTimer->stop();
    delete m_pAdjustTimer;
}

// The skeleton every row shares: the time label, the name label and the empty container that an
// init method later fills. Zero spacing and 5 px top and bottom margins are the 10 px that
// fittedSize adds.
void ChatMessageBoxItem::setupForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ChatMessageBoxItem"));
    resize(290, 150);
    setWindowTitle(QStringLiteral("Form"));
    m_form.pVerticalLayout = new QVBoxLayout(this);
    m_form.pVerticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_form.pVerticalLayout->setSpacing(0);
    m_form.pVerticalLayout->setContentsMargins(16, 5, 16, 5);
    m_form.pLabelTime = new QLabel(QStringLiteral("TextLabel"), this);
    m_form.pLabelTime->setObjectName(QStringLiteral("label_time"));
    m_form.pLabelTime->setMinimumHeight(20);
    m_form.pLabelTime->setMaximumHeight(30);
    m_form.pLabelHead = new QLabel(QStringLiteral("TextLabel"), this);
    m_form.pLabelHead->setObjectName(QStringLiteral("label_head"));
    m_form.pLabelHead->setFixedHeight(20);
    m_form.pLabelHead->setMargin(0);
    m_form.pWidget = new QWidget(this);
    m_form.pWidget->setObjectName(QStringLiteral("widget"));
    m_form.pVerticalLayout->addWidget(m_form.pLabelTime);
    m_form.pVerticalLayout->addWidget(m_form.pLabelHead);
    m_form.pVerticalLayout->addWidget(m_form.pWidget);
}

// Call once only: each init method gives m_form.pWidget a new layout. The branch comes from the
// constructor's kind, not the kind argument, which is only logged. A non-file text starting with
// "http" becomes a link bubble, and anything else a text bubble.
void ChatMessageBoxItem::initData(const QString& name, const QString& text, const int& kind, const bool& isSelf)
{
    qDebug() << "void ChatMessageBoxItem::initData(const QString&, const QString&, const int&, const bool&)" << name
             << text << kind << isSelf;
    m_bSelf = isSelf;
    setFixedWidth(kBubbleWidth);
    m_form.pLabelTime->hide();
    QLabel* head = m_form.pLabelHead;
    head->setObjectName(QStringLiteral("Chatlabelhead"));
    QString nameColor = QStringLiteral("#FFFFFF");
    // Teacher texts get a different name colour; every other sender's name is white.
    if (ChatWire::isTeacherText(text))
        nameColor = QStringLiteral("#3A5EAA");
    head->setStyleSheet(QStringLiteral("QLabel#Chatlabelhead{color:%1;font-size:14px;font-weight:400;"
                                       "font-family:Microsoft YaHei;background:transparent;}")
                            .arg(nameColor));
    // The teacher marker is cut off here, so the link bubble's copy button copies the text without
    // it.
    m_strText = ChatWire::shownText(text);
    head->setAlignment((isSelf ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    head->setText(name);
    if (m_nKind == 1)
        initFileMsg(isSelf, m_strText);
    else if (m_strText.startsWith(QLatin1String("http")))
        initUrlMsg(isSelf, m_strText);
    else
        initTextMsg(isSelf, m_strText);
}

// Below 290 px the text fits on one 32 px line: w = 100 gives 127 x 32. Wider texts take the full
// 312 px and 20 px per whole 290 px, by integer division: w = 290 gives 312 x 52, w = 600 gives
// 312 x 72.
QSize ChatMessageBoxItem::textBubbleSize(int w)
{
    if (w + 14 < 304)
        return QSize(w + 27, 32);
    return QSize(312, w / 290 * 20 + 32);
}

int ChatMessageBoxItem::measuredTextWidth(const QString& text)
{
    // The tag's own text width depends on the font; measure the text around
    // the tags and count each tag as the picture it becomes.
    QString rest = text;
    int tags = 0;
    // After a tag is removed the search restarts at the same index, because the text after it has
    // moved there. A prefix with no suffix after it ends the loop and is measured as plain text.
    // Example: "hi" followed by one tag measures as the width of "hi" plus 16.
    for (int at = rest.indexOf(ChatWire::kEmojiTagPrefix); at >= 0; at = rest.indexOf(ChatWire::kEmojiTagPrefix, at)) {
        const int end = rest.indexOf(ChatWire::kEmojiTagSuffix, at + ChatWire::kEmojiTagPrefix.size());
        if (end < 0)
            break;
        rest.remove(at, end + ChatWire::kEmojiTagSuffix.size() - at);
        ++tags;
    }
    return QFontMetrics(ChatWire::chatFont()).boundingRect(rest).width() + kEmojiPictureWidth * tags;
}

// Kind 0 is the wrapping, centred bubble text; other kinds keep the default wrap and alignment for
// the caller to set. The edit copies m_bSelf, so initData has to set m_bSelf before any init
// method runs.
ChatItemTextEdit* ChatMessageBoxItem::createTextEdit(int textKind, QWidget* parent)
{
    auto* edit = new ChatItemTextEdit(parent);
    edit->m_nTextKind = textKind;
    edit->m_bSelf = m_bSelf;
    edit->setLineWidth(1);
    edit->setReadOnly(true);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (textKind == 0) {
        edit->setLineWrapMode(QTextEdit::WidgetWidth);
        edit->setObjectName(QStringLiteral("chatTextEdit"));
        edit->setAlignment(Qt::AlignCenter);
        edit->setWordWrapMode(QTextOption::WrapAnywhere);
    }
    return edit;
}

void ChatMessageBoxItem::setBubbleText(const QString& text)
{
    // Laid out once, in the style sheet's font at the width the edit gives
    // it when shown: the bubble starts at its final height, and the height
    // pass finds nothing to change.
    m_pTextEdit->ensurePolished();
    m_pTextEdit->document()->setTextWidth(m_pTextEdit->contentsRect().width());
    // Peers' text is escaped; only well-formed emoji tags become pictures.
    m_pTextEdit->setHtml(ChatWire::richChatHtml(text));
    // Any text containing "http" is underlined as a whole, not just its link part.
    if (text.contains(QLatin1String("http"))) {
        QTextCursor all(m_pTextEdit->document());
        all.select(QTextCursor::Document);
        QTextCharFormat underline;
        underline.setFontUnderline(true);
        all.mergeCharFormat(underline);
    }
    // The fixed 20 px line height goes to the block under the edit's cursor.
    QTextCursor cursor = m_pTextEdit->textCursor();
    QTextBlockFormat block = cursor.blockFormat();
    block.setLineHeight(20, QTextBlockFormat::FixedHeight);
    cursor.setBlockFormat(block);
    // Kept for rowSize: when this first fit already changed the height, the row is sized from the
    // edit instead of from sizeHint.
    m_bHeightFitted = fitTextHeight();
}

// Collapsing the spacer on the sender's side leaves the other, expanding spacer to push the bubble
// over. Own texts go right because the right spacer collapses, and peers' texts go left.
void ChatMessageBoxItem::collapseSpacer(bool isSelf)
{
    QSpacerItem* collapsed = isSelf ? m_pRightSpacer : m_pLeftSpacer;
    collapsed->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
}

// Both spacers start expanding so that collapseSpacer can decide the side. The edit's size is
// estimated from the measured width before the text is set.
void ChatMessageBoxItem::initTextMsg(bool isSelf, const QString& text)
{
    m_pLeftSpacer = new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_pRightSpacer = new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_pTextEdit = createTextEdit(0, m_form.pWidget);
    auto* layout = new QHBoxLayout();
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addItem(m_pLeftSpacer);
    layout->addWidget(m_pTextEdit);
    layout->addItem(m_pRightSpacer);
    m_form.pWidget->setLayout(layout);
    m_form.pWidget->setObjectName(QStringLiteral("ChatMessageWidget"));
    m_form.pWidget->setStyleSheet(QStringLiteral("QWidget#ChatMessageWidget{background:transparent;border:none;}"));
    const QString colors = isSelf ? QStringLiteral("background-color:#3A5EAA;color:rgb(255,255,255);")
                                  : QStringLiteral("background-color:#E5E5E5;color:rgb(51,51,51);");
    m_pTextEdit->setStyleSheet(QStringLiteral("QTextEdit#chatTextEdit{padding:2px 4px 2px 4px;border:none;"
                                              "border-radius:5px;font-weight:400;%1%2}")
                                   .arg(kTextFont, colors));
    collapseSpacer(isSelf);

    // For example, a measured width of 100 gives a 127 x 32 edit, which the log reports as one
    // line. 600 gives 312 x 72 and three lines; the later fit corrects the estimate when the
    // document's height differs.
    const int w = measuredTextWidth(text);
    const QSize size = textBubbleSize(w);
    m_pTextEdit->setFixedSize(size);
    qDebug() << "width:" << w << "lineNum:" << (size.height() == 32 ? 1 : w / 290 + 1);
    setBubbleText(text);
    // After 20 ms the height is fitted once more, and a new row size is signalled only if it
    // changed.
    m_pAdjustTimer->start();
}

// A fixed 280 x 44 edit with a copy button beside it. isSelf is not used here, and no spacers are
// made, so m_pLeftSpacer and m_pRightSpacer stay null for this kind.
void ChatMessageBoxItem::initUrlMsg(bool isSelf, const QString& text)
{
    Q_UNUSED(isSelf)
    m_pTextEdit = createTextEdit(0, m_form.pWidget);
    m_pTextEdit->setFixedSize(280, 44);
    m_pTextEdit->setStyleSheet(QStringLiteral("QTextEdit#chatTextEdit{padding:2px 4px 2px 4px;"
                                              "background-color:#E5E5E5;color:#3A5EAA;font-weight:400;border:none;"
                                              "border-radius:5px;%1}")
                                   .arg(kTextFont));
    auto* copyButton = new QPushButton(m_form.pWidget);
    copyButton->setFixedSize(24, 24);
    copyButton->setToolTip(QStringLiteral("复制链接"));
    copyButton->setStyleSheet(QStringLiteral("QPushButton{border-image:url(./image/chat/urlcopy.png);}"
                                             "QPushButton:hover,QPushButton:pressed{"
                                             "border-image:url(./image/chat/urlcopyhover.png);}"));
    // Copies m_strText, the whole shown text, rather than the edit's rich content.
    connect(copyButton, &QPushButton::clicked, this, [this] {
        QApplication::clipboard()->setText(m_strText);
        ToastWidget::instance()->showToast(QStringLiteral("复制成功"), 4);
    });
    // A 5 px gap, then the button; the trailing stretch keeps the button at the top of its column.
    auto* column = new QVBoxLayout();
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    column->addSpacing(5);
    column->addWidget(copyButton, 32);
    column->addStretch();
    auto* layout = new QHBoxLayout();
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 5);
    layout->addWidget(m_pTextEdit);
    layout->addLayout(column);
    m_form.pWidget->setLayout(layout);
    m_form.pWidget->setObjectName(QStringLiteral("ChatMessageWidget"));
    m_form.pWidget->setStyleSheet(QStringLiteral("QWidget#ChatMessageWidget{background-color:#E5E5E5;border:none;"
                                                 "border-radius:5px;}"));
    qDebug() << "width:" << measuredTextWidth(text) << "lineNum:" << 1;
    setBubbleText(text);
    m_pAdjustTimer->start();
}

// A 216 x 64 white card holding a 48 x 48 icon and the 150 x 52 name edit, placed by the spacers
// the same way as a text bubble. No timer is started and m_bHeightFitted stays false, so rowSize
// falls back to sizeHint.
void ChatMessageBoxItem::initFileMsg(bool isSelf, const QString& text)
{
    m_pLeftSpacer = new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_pRightSpacer = new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    auto* content = new QWidget(m_form.pWidget);
    content->setObjectName(QStringLiteral("contentWidget"));
    content->setFixedSize(216, 64);
    content->setStyleSheet(QStringLiteral("QWidget#contentWidget{background-color:#FFFFFF;border:none;"
                                          "border-radius:5px;}"));
    auto* icon = new QPushButton(content);
    icon->setFixedSize(48, 48);
    icon->setStyleSheet(QStringLiteral("QPushButton{border-image:url(./image/chat/file.png);}"));
    // Only received files open the folder; the icon on the sender's own file is not connected.
    if (!isSelf)
        connect(icon, &QPushButton::clicked, this, [] { ChatItemTextEdit::openRecvFileDir(); });
    m_pTextEdit = createTextEdit(1, content);
    m_pTextEdit->setFixedSize(150, 52);
    m_pTextEdit->setObjectName(QStringLiteral("filenametextedit"));
    m_pTextEdit->setLineWrapMode(QTextEdit::NoWrap);
    m_pTextEdit->setStyleSheet(QStringLiteral("QTextEdit#filenametextedit{background:transparent;color:#000000;"
                                              "font-weight:400;border:none;border-radius:5px;%1}")
                                   .arg(kTextFont));
    auto* contentLayout = new QHBoxLayout(content);
    contentLayout->setSpacing(0);
    contentLayout->setContentsMargins(8, 8, 8, 8);
    contentLayout->addWidget(icon);
    contentLayout->addWidget(m_pTextEdit);
    auto* layout = new QHBoxLayout();
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addItem(m_pLeftSpacer);
    layout->addWidget(content);
    layout->addItem(m_pRightSpacer);
    m_form.pWidget->setLayout(layout);
    m_form.pWidget->setObjectName(QStringLiteral("ChatMessageWidget"));
    m_form.pWidget->setStyleSheet(QStringLiteral("QWidget#ChatMessageWidget{background:transparent;border:none;}"));
    collapseSpacer(isSelf);

    // File names come from peers: shown as plain text.
    m_pTextEdit->setPlainText(text);
    QTextCursor cursor = m_pTextEdit->textCursor();
    QTextBlockFormat block = cursor.blockFormat();
    block.setLineHeight(20, QTextBlockFormat::FixedHeight);
    cursor.setBlockFormat(block);
    // Everything from the first newline on is greyed, which is the size line in text built by
    // fileRowText. A name with no newline stays all black.
    const int newline = text.indexOf(QLatin1Char('\n'));
    if (newline >= 0) {
        QTextCharFormat grey;
        grey.setForeground(QColor(109, 114, 120));
        QTextCursor sizeLine(m_pTextEdit->document());
        sizeLine.setPosition(newline);
        sizeLine.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        sizeLine.mergeCharFormat(grey);
        m_pTextEdit->mergeCurrentCharFormat(grey);
    }
}

// Uses the edit-based size only when the first fit in setBubbleText changed the height; otherwise
// it uses the layout's hint at the current width.
QSize ChatMessageBoxItem::rowSize() const
{
    if (m_bHeightFitted)
        return fittedSize();
    return QSize(width(), sizeHint().height());
}

// The 10 px is the layout's top and bottom margins. The time label is hidden and adds nothing.
QSize ChatMessageBoxItem::fittedSize() const
{
    return QSize(width(), m_form.pLabelHead->height() + m_pTextEdit->height() + 10);
}

// The edit is 4 px taller than its document: a 60 px document gives a 64 px edit. A document under
// 28 px tall is left at its preset height, and so is one that already fits.
bool ChatMessageBoxItem::fitTextHeight()
{
    const qreal docHeight = m_pTextEdit->document()->size().height();
    const qreal h = docHeight + 4;
    if (h == m_pTextEdit->height() || docHeight < 28)
        return false;
    m_pTextEdit->setFixedHeight(static_cast<int>(h));
    return true;
}

// A null edit means initData has not built a bubble yet. When the height is unchanged nothing is
// emitted, so listeners resize the row only when it actually grew or shrank.
void ChatMessageBoxItem::slot_adjuestTimeout()
{
    if (m_pAdjustTimer->isActive())
        m_pAdjustTimer->stop();
    if (!m_pTextEdit || !fitTextHeight())
        return;
    qDebug() << "void ChatMessageBoxItem::slot_adjuestTimeout()";
    emit signal_adjuestSize(fittedSize());
}

// A release anywhere on a received file's row opens the folder, and the event is still passed on
// to QWidget.
void ChatMessageBoxItem::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_nKind == 1 && !m_bSelf)
        ChatItemTextEdit::openRecvFileDir();
    QWidget::mouseReleaseEvent(event);
}
