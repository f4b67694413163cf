#include "ChatItemTextEdit.h"

#include <QDebug>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

#include "kezApp.h"

ChatItemTextEdit::ChatItemTextEdit(QWidget* parent) : QTextEdit(parent) {}

void ChatItemTextEdit::openRecvFileDir()
{
    const QString dir = kezApp::self()->m_strImRecvFileDir;
    qDebug() << "ChatItemTextEdit::openRecvFileDir" << dir;
    QDesktopServices::openUrl(QUrl::fromLocalFile(dir));
}

bool ChatItemTextEdit::openChatLink(const QString& text)
{
    // Peers choose the text: any other scheme could start a local program or file.
    const QUrl url(text, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        qDebug() << "ChatItemTextEdit::openChatLink not opened, scheme:" << scheme;
        return false;
    }
    return QDesktopServices::openUrl(url);
}

void ChatItemTextEdit::mouseReleaseEvent(QMouseEvent* event)
{
    const QString text = toPlainText();
    if (event->button() == Qt::LeftButton && text.contains(QLatin1String("http"))
        && textCursor().selectedText().size() <= 2 && m_nTextKind == 0) {
        openChatLink(text);
        return;
    }
    if (m_nTextKind == 1 && !m_bSelf) {
        openRecvFileDir();
        return;
    }
    QTextEdit::mouseReleaseEvent(event);
}
