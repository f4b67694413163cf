/*
 * A chat-message text box whose mouse release acts on the message. For kind 0 text containing
 * "http", a left click opens the whole text as a web link. For kind 1 from a peer, it opens the
 * received-files folder. Every other case gets normal QTextEdit handling.
 */
#include "ChatItemTextEdit.h"

#include <QDebug>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

#include "LobbyLook.h"
#include "kezApp.h"

ChatItemTextEdit::ChatItemTextEdit(QWidget* parent) : QTextEdit(parent) {}

void ChatItemTextEdit::openRecvFileDir()
{
    const QString dir = kezApp::self()->m_strImRecvFileDir;
    qDebug() << "ChatItemTextEdit::openRecvFileDir" << dir;
    QDesktopServices::openUrl(QUrl::fromLocalFile(dir));
}

void ChatItemTextEdit::mouseReleaseEvent(QMouseEvent* event)
{
    const QString text = toPlainText();
    // A selection of at most two characters counts as a click, so drag-selecting text in a link
    // message does not open it.
    if (event->button() == Qt::LeftButton && text.contains(QLatin1String("http"))
        && textCursor().selectedText().size() <= 2 && m_nTextKind == 0) {
        // Peers choose the text: it opens only as an http(s) address.
        LobbyLook::openWebLink(text);
        return;
    }
    // Any mouse button triggers this branch; a kind 1 item sent by oneself falls through to
    // default handling.
    if (m_nTextKind == 1 && !m_bSelf) {
        openRecvFileDir();
        return;
    }
    QTextEdit::mouseReleaseEvent(event);
}
