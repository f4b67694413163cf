#pragma once

#include <QWidget>

class QLabel;

// The chat column of the live lesson window. For now it only passes teacher
// command texts through; chat rows, input and the dispatch come with the chat panel.
class LiveSpaceMessageArea : public QWidget
{
    Q_OBJECT
public:
    LiveSpaceMessageArea(int width, int height, QWidget* parent = nullptr);
    ~LiveSpaceMessageArea() override;

public slots:
    // Runs a teacher command; false when the text was a command, true for chat text.
    bool customMsgProc(QString strMsg);
};
