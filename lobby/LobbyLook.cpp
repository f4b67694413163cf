/*
 * Small helpers shared by the lobby windows: labels, panels, lines and picture boxes, plus the
 * address check webUrl. Both openWebLink and sendPictureRequest run webUrl before they open or
 * fetch anything.
 */
#include "LobbyLook.h"

#include <QDebug>
#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QNetworkReply>
#include <QPixmap>
#include <QVBoxLayout>

namespace LobbyLook {

QLabel* textLabel(const QString& text, const QString& style, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setStyleSheet(style);
    return label;
}

void makePanel(QWidget* widget, const QString& objectName, const QString& background)
{
    widget->setWindowFlags(widget->windowFlags() | Qt::FramelessWindowHint);
    widget->setAttribute(Qt::WA_DeleteOnClose);
    widget->setAutoFillBackground(true);
    widget->setAttribute(Qt::WA_StyledBackground);
    widget->setObjectName(objectName);
    // The selector is scoped by object name, so child widgets keep their own backgrounds.
    widget->setStyleSheet(QStringLiteral("QWidget#%1{background-color:%2;}").arg(objectName, background));
}

QFrame* horizontalLine(QWidget* parent, int width, const char* style)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setLineWidth(width);
    line->setStyleSheet(QString::fromLatin1(style));
    return line;
}

QWidget* pictureBox(QLabel* label, const QSize& pictureSize, QWidget* parent)
{
    auto* box = new QWidget(parent);
    makePanel(box, QStringLiteral("picBk"), QStringLiteral("#E9E9E9"));
    // The box is the picture plus one pixel on each side. A 200 x 120 picture gives a 202 x 122
    // box whose 1 px margins leave a grey border.
    box->setFixedSize(pictureSize + QSize(2, 2));
    label->setParent(box);
    label->setFixedSize(pictureSize);
    label->setScaledContents(true);
    showDefaultPackagePicture(label);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(label);
    return box;
}

void showDefaultPackagePicture(QLabel* label)
{
    label->setPixmap(QPixmap(QStringLiteral("./image/courseDefaultPic.png")));
}

void applyPictureReply(QLabel* label, QNetworkReply* reply)
{
    // Queued first so that every return path below frees the reply.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError)
        return;
    QPixmap picture;
    if (!picture.loadFromData(reply->readAll())) {
        qDebug() << "picture reply is no picture:" << reply->url().toString();
        return;
    }
    label->setPixmap(picture);
    label->setScaledContents(true);
}

QUrl webUrl(const QString& text)
{
    const QUrl url(text, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QUrl();
    return url;
}

bool openWebLink(const QString& link)
{
    const QUrl url = webUrl(link);
    if (url.isEmpty()) {
        // An empty link is the normal "no link" case and is not logged.
        if (!link.isEmpty())
            qDebug() << "link not opened, not http(s):" << link;
        return false;
    }
    if (!QDesktopServices::openUrl(url)) {
        qDebug() << "link could not be opened:" << url.toString();
        return false;
    }
    return true;
}

QNetworkReply* sendPictureRequest(QNetworkAccessManager& manager, QNetworkRequest& request, const QString& url)
{
    const QUrl address = webUrl(url);
    if (address.isEmpty()) {
        if (!url.isEmpty())
            qDebug() << "picture not fetched, not http(s):" << url;
        return nullptr;
    }
    // The shared request keeps this address until the next call changes it.
    request.setUrl(address);
    return manager.get(request);
}

} // namespace LobbyLook
