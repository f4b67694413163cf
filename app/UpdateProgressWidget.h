/*
 * Declares the download window that UpdateManager drives: setProgress and setTip write to it, tip
 * and progress read it back, and its close button emits signal_close.
 */
#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

// The installer download window: a tip and a progress bar.
class UpdateProgressWidget : public QWidget
{
    Q_OBJECT
public:
    explicit UpdateProgressWidget(QWidget* parent = nullptr);

    // One percent value drives both the bar and the tip text.
    void setProgress(int percent);
    void setTip(const QString& text);

    QString tip() const;
    int progress() const;
    QPushButton* closeButton() const { return m_pCloseBtn; }

signals:
    void signal_close();

private:
    QLabel* m_pTipLabel = nullptr;
    QProgressBar* m_pProgressBar = nullptr;
    QPushButton* m_pCloseBtn = nullptr;
};
