#pragma once

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

class QFrame;
class QLabel;
class QNetworkReply;
class QSize;
class QWidget;

// Small pieces shared by the lobby's rows, cards, badges and panels.
namespace LobbyLook {

// A label for backend text: always plain, never rich text.
QLabel* textLabel(const QString& text, const QString& style, QWidget* parent);

// Frameless, delete-on-close, filled and styled panel addressed by name.
void makePanel(QWidget* widget, const QString& objectName, const QString& background);

// A horizontal plain line.
QFrame* horizontalLine(QWidget* parent, int width, const char* style);

// The grey box with a 1 px margin around a package picture; label gets the
// default package picture and the given size.
QWidget* pictureBox(QLabel* label, const QSize& pictureSize, QWidget* parent);

// Puts the default package picture on label.
void showDefaultPackagePicture(QLabel* label);

// Puts a fetched picture on a label. A failed fetch or a body that is no
// picture keeps the default picture. Deletes the reply.
void applyPictureReply(QLabel* label, QNetworkReply* reply);

// A backend address read as the browser would read it (tolerant: spaces and
// the like are encoded); an empty QUrl unless it is http or https.
QUrl webUrl(const QString& text);

// Opens a backend link in the desktop's browser, only when it is http(s).
// True only when the link was handed to the browser.
bool openWebLink(const QString& link);

// Sends a picture request on manager when url is an http(s) address and
// returns its reply (owned by manager); any other address (a local file, a
// data: URL, ...) is never read, and the result is null.
QNetworkReply* sendPictureRequest(QNetworkAccessManager& manager, QNetworkRequest& request, const QString& url);

// Starts the picture fetch of owner (its slot_replyFinished gets the reply);
// an empty or non-web URL sends nothing and the default picture stays.
template <class Owner>
void startPictureFetch(Owner* owner, QNetworkAccessManager& manager, QNetworkRequest& request, const QString& url)
{
    // The reply is delivered later, through the event loop.
    if (sendPictureRequest(manager, request, url))
        QObject::connect(&manager, &QNetworkAccessManager::finished, owner, &Owner::slot_replyFinished);
}

} // namespace LobbyLook
