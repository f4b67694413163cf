/*
 * Hosts the creative-work page and runs one work at a time through it. initWebView creates the
 * view bound to a WebClass channel. loadTamblePage takes a teacher command, drops a repeated index
 * and reloads the page. When loading finishes, the login message with the token is sent, but only
 * while the view shows the page's own origin. closeTamblePage and submitTambleWork ask the page to
 * submit. The page's submitWork reply is posted with the lesson ids, then clearPage resets the
 * state and loads about:blank.
 */
#include "WebPageWidget.h"

#include <QDateTime>
#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>

#include "HttpBase.h"
#include "LiveSpace.h"
#include "ToastWidget.h"
#include "EmbeddedWebView.h"
#include "WebClass.h"
#include "WebOrigin.h"
#include "kezApp.h"
#include "ChatWire.h"

namespace {

// The address used to empty the view. slot_loadFinish and clearPage compare against it to tell an
// emptied view from a loaded page.
const QString kBlank = QStringLiteral("about:blank");

// One flag for the whole program: the first activation makes the page larger.
bool s_bNudgeLarger = true;

// One-line JSON text, the form sendWebMsg passes to the page.
QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Logs and returns false on malformed JSON or on a top level that is not an object, such as an
// array. object is written only on success.
bool parseObject(const QByteArray& bytes, QJsonObject* object)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qDebug() << "json parse error";
        return false;
    }
    *object = document.object();
    return true;
}

} // namespace

WebPageWidget::WebPageWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WebPageWidget"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#WebPageWidget{background-color:#FFFFFF;}"));
}

WebPageWidget::~WebPageWidget()
{
    // The page goes first, so that its script cannot call into the deleted object.
    delete m_pWebView;
    m_pWebView = nullptr;
    delete m_pWebClass;
}

void WebPageWidget::initWebView()
{
    // If create returns null, the widget keeps no view and no layout, and each public method
    // returns early on the null m_pWebView.
    m_pWebClass = new WebClass;
    m_pWebView = EmbeddedWebView::create(m_pWebClass, QUrl(g_strTamblePageUrl), this);
    if (!m_pWebView)
        return;
    // Lets this widget watch its own activation events; see eventFilter.
    installEventFilter(this);
    m_pWebView->load(QUrl(g_strTamblePageUrl));

    connect(m_pWebView, &EmbeddedWebView::loadFinished, this, &WebPageWidget::slot_loadFinish);
    connect(m_pWebClass, &WebClass::signalReceiveJsData, this, &WebPageWidget::slot_receiveJsMsg);
    // The last message may hold the login token: a page of another origin must not read it.
    connect(m_pWebView, &EmbeddedWebView::urlChanged, this, [this](const QUrl& url) {
        if (!isTambleOrigin(url))
            m_pWebClass->clearSendJsData();
    });

    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pWebView);
}

bool WebPageWidget::isTambleOrigin(const QUrl& url)
{
    return WebOrigin::sameOrigin(url, QUrl(g_strTamblePageUrl));
}

void WebPageWidget::loadTamblePage(const QString& command)
{
    qDebug() << "void WebPageWidget::loadTamblePage(const QString&)" << command;
    if (!m_pWebView)
        return;
    ChatWire::WorkPayload work;
    if (!ChatWire::parseWorkPayload(command, work)) {
        qDebug() << "json parse error";
        return;
    }
    const QString index = work.strIndex;
    qDebug() << "index:" << index << "m_strLastIndex:" << m_strLastIndex;
    // An empty index never counts as a repeat, so a command without one always reloads.
    if (!index.isEmpty() && index == m_strLastIndex)
        return;
    m_strLastIndex = index;
    // The work url is not loaded itself. It is handed to the page in the login message once the
    // load finishes.
    m_strWorkUrl = work.strUrl;
    qDebug() << "load url:" << g_strTamblePageUrl;
    m_pWebView->load(QUrl(g_strTamblePageUrl));
    // A new work clears the submit and close flags, so a later close can request a submit again.
    m_bSubmitting = false;
    m_bClosing = false;
}

void WebPageWidget::closeTamblePage()
{
    qDebug() << "void WebPageWidget::closeTamblePage()"
             << "isSubmit:" << m_bSubmitting;
    // Nothing happens while a submit is pending. Otherwise the close is marked, so the page's
    // reply is posted as not finished. A hidden page is marked but not asked to submit.
    if (!m_pWebView || m_bSubmitting)
        return;
    m_bClosing = true;
    if (isVisible())
        sendSubmitRequest();
}

void WebPageWidget::submitTambleWork()
{
    if (!m_pWebView || !isVisible())
        return;
    // Unlike a close, this sends again even while a submit is pending.
    sendSubmitRequest();
}

void WebPageWidget::refreshPage()
{
    qDebug() << "void WebPageWidget::refreshPage()";
    if (m_pWebView)
        m_pWebView->reload();
}

void WebPageWidget::sendSubmitRequest()
{
    sendWebMsg(compact({{QStringLiteral("type"), QStringLiteral("submitWork")}}));
    // Stays true until loadTamblePage starts the next work, since clearPage leaves it set, so
    // closeTamblePage is ignored in between.
    m_bSubmitting = true;
    ToastWidget::instance()->showToast(QStringLiteral("提交中..."), 4);
}

void WebPageWidget::sendWebMsg(const QString& text, const QString& logText)
{
    const QString shown = logText.isEmpty() ? text : logText;
    qDebug() << "void WebPageWidget::sendWebMsg(const QString&)" << shown;
    m_pWebClass->sendToJsData(text, shown);
}

void WebPageWidget::sendLoginMsg(const QString& url)
{
    if (!m_pWebView)
        return;
    // The token goes to the creative-work page's origin only.
    if (!isTambleOrigin(m_pWebView->url())) {
        qDebug() << "no login message for" << m_pWebView->url();
        return;
    }
    kezApp* app = kezApp::self();
    // time is seconds since the epoch, as a string.
    QJsonObject data{{QStringLiteral("time"), QString::number(QDateTime::currentSecsSinceEpoch())},
                     {QStringLiteral("url"), url},
                     {QStringLiteral("userId"), app->m_strStudentId}};
    // Built before the token is added, so the log gets the same message without the token.
    const QString logText = compact({{QStringLiteral("type"), QStringLiteral("login")}, {QStringLiteral("data"), data}});
    data.insert(QStringLiteral("token"), app->m_httpBase.m_strToken);
    sendWebMsg(compact({{QStringLiteral("type"), QStringLiteral("login")}, {QStringLiteral("data"), data}}), logText);
}

void WebPageWidget::slot_loadFinish(bool status)
{
    const QUrl url = m_pWebView ? m_pWebView->url() : QUrl();
    qDebug() << "void WebPageWidget::slot_loadFinish(bool)" << status << url << m_strWorkUrl;
    // A blank load from clearPage gets no login message, and neither does a failed load. The
    // status is emitted in every case.
    if (status && url.toString() != kBlank)
        sendLoginMsg(m_strWorkUrl);
    emit signal_loadFinishStatus(status);
}

void WebPageWidget::slot_receiveJsMsg(const QString& jsonData)
{
    qDebug() << "void WebPageWidget::slot_receiveJsMsg(const QString&)" << jsonData << m_strLastIndex;
    // Only the creative-work page itself may report a work.
    if (!m_pWebView || !isTambleOrigin(m_pWebView->url())) {
        qDebug() << "page message from another origin ignored";
        return;
    }
    QJsonObject object;
    if (!parseObject(jsonData.toUtf8(), &object))
        return;
    if (object.value(QStringLiteral("type")).toString() != QLatin1String("submitWork"))
        return;
    // A missing status counts as 0, so only an explicit 1 on a work that is not being closed is
    // posted as finished.
    const int status = object.value(QStringLiteral("status")).toInt(0);
    const QJsonObject data = object.value(QStringLiteral("data")).toObject();
    const QString url = data.value(QStringLiteral("url")).toString();
    const QJsonValue workIdValue = data.value(QStringLiteral("workId"));
    // workId is read only when it is a JSON number: 1234 is sent as "1234", while the string
    // "1234" is sent as "0".
    const qint64 workId = workIdValue.isDouble() ? qint64(workIdValue.toDouble()) : 0;
    const bool finish = status == 1 && !m_bClosing;

    kezApp* app = kezApp::self();
    LiveSpace* live = app->m_pLiveSpace;
    // Without an index the report is not posted, but the page is still cleared and hidden.
    if (!m_strLastIndex.isEmpty() && live)
        app->m_httpBase.postSubmitCreativityInfo(live->m_strLessonPackageId, live->m_strLessonInfoId, url,
                                                 QString::number(workId), m_strLastIndex, finish, true);
    clearPage();
    if (live)
        live->setTamblePageVisible(false);
}

void WebPageWidget::clearPage()
{
    qDebug() << "void WebPageWidget::clearPage()";
    m_strWorkUrl.clear();
    m_strLastIndex.clear();
    m_bClosing = false;
    // The blank load is skipped when the view is already blank, so clearing twice does not reload.
    if (m_pWebView && m_pWebView->url().toString() != kBlank)
        m_pWebView->load(QUrl(kBlank));
}

bool WebPageWidget::eventFilter(QObject* watched, QEvent* event)
{
    // Each activation grows or shrinks the widget by 1 px in turn: 800×600 becomes 801×601, then
    // returns to 800×600 on the next activation. The flag is shared, so all such widgets alternate
    // together.
    if (watched == this && event->type() == QEvent::WindowActivate && m_pWebView) {
        const int step = s_bNudgeLarger ? 1 : -1;
        s_bNudgeLarger = !s_bNudgeLarger;
        resize(width() + step, height() + step);
        repaint();
    }
    // The event is passed on unchanged and never consumed.
    return QWidget::eventFilter(watched, event);
}
