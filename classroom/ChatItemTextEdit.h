#pragma once

#include <QTextEdit>

// The read-only text of one chat bubble: opens links and the received-files folder.
class ChatItemTextEdit : public QTextEdit
{
    Q_OBJECT
public:
    explicit ChatItemTextEdit(QWidget* parent = nullptr);

    // Opens the received-files folder in the desktop's file browser.
    static void openRecvFileDir();

    int m_nTextKind = 0; // 1: the file-name edit of a file bubble
    bool m_bSelf = false;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};
