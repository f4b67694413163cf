#include "WebImWidget.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>

#include "HttpBase.h"
#include "EmbeddedWebView.h"
#include "WebImObj.h"
#include "WebOrigin.h"

WebImWidget::WebImWidget(QWidget* parent) : QWidget(parent)
{
    m_pWebImObj = new WebImObj;
    // A plain page: the IM page uses no camera and opens no windows.
    m_pWebView = EmbeddedWebView::create(m_pWebImObj, QUrl(), this);
    connect(m_pWebImObj, &WebImObj::signalReceiveJsData, this, &WebImWidget::slot_receiveFromPage);
    // Direct on the GUI thread, queued from the IM worker.
    connect(this, &WebImWidget::signal_toPage, this, &WebImWidget::slot_deliverToPage);
    if (!m_pWebView)
        return;
    connect(m_pWebView, &EmbeddedWebView::loadFinished, this, &WebImWidget::slot_loadFinish);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pWebView);
    m_pWebView->load(QUrl(g_strImPageUrl, QUrl::TolerantMode));
}

WebImWidget::~WebImWidget()
{
    // The page goes first, so that its script cannot call into the deleted object.
    delete m_pWebView;
    m_pWebView = nullptr;
    delete m_pWebImObj;
}

QString WebImWidget::loggedText(const QString& text)
{
    QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
    if (!object.contains(QStringLiteral("pwd")))
        return text;
    object.remove(QStringLiteral("pwd"));
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

bool WebImWidget::isImOrigin(const QUrl& url)
{
    return WebOrigin::sameOrigin(url, QUrl(g_strImPageUrl, QUrl::TolerantMode));
}

void WebImWidget::sendToJsData(QString text)
{
    if (!m_pWebImObj)
        return;
    qDebug() << __LINE__ << "WebImObj::sendToJsData" << loggedText(text);
    emit signal_toPage(text);
}

void WebImWidget::slot_deliverToPage(QString text)
{
    // The login carries the password: a page of another origin gets nothing.
    if (!m_pWebView || !isImOrigin(m_pWebView->url())) {
        qDebug() << "IM message for a page of another origin dropped";
        return;
    }
    emit m_pWebImObj->signalSendJsData(text);
}

void WebImWidget::slot_receiveFromPage(QString text)
{
    if (!m_pWebView || !isImOrigin(m_pWebView->url())) {
        qDebug() << "IM page message from another origin ignored";
        return;
    }
    emit signal_receiveJsMsg(text);
}

void WebImWidget::slot_loadFinish(bool status)
{
    const QString url = m_pWebView->url().url();
    qDebug() << __LINE__ << "WebImWidget::slot_loadFinish" << status << url;
    if (url == g_strImPageUrl)
        m_bPageLoaded = status;
}
