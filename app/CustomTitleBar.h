#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QMovie;
class QPushButton;

// Title bar of every frameless window: mode 0 the light lobby bar, mode 1
// the dark bar of the live and playback windows. It only emits signals; its
// maximise button shows and acts on the state of the window it is in.
class CustomTitleBar : public QWidget
{
    Q_OBJECT
public:
    CustomTitleBar(int mode, int width, int height, QWidget* parent = nullptr);
    ~CustomTitleBar() override;

    QPushButton* m_pReturnBtn = nullptr;
    QLabel* m_pTitleLabel = nullptr;

    QPushButton* maxButton() const { return m_pMaxBtn; }
    QPushButton* minButton() const { return m_pMinBtn; }
    QPushButton* closeButton() const { return m_pCloseBtn; }
    QPushButton* refreshButton() const { return m_pRefreshBtn; }
    QPushButton* settingButton() const { return m_pSettingBtn; }
    QLabel* refreshGifLabel() const { return m_pRefreshGifLabel; }
    QMovie* refreshMovie() const { return m_pRefreshMovie; }
    QWidget* settingPopup() const { return m_pSettingPopup.data(); }
    // Whether its window is not maximised, as Qt has it.
    bool isNormalState() const;

signals:
    void signal_btnMinClick();
    void signal_btnMaxClick();
    void signal_btnNormalClick();
    void signal_btnCloseClick();
    void signal_btnUpdateClick();
    void signal_doubleClick();

public slots:
    // Asks for the other state than the window's: restore a maximised
    // window, maximise any other.
    void slot_btnMaxClick();
    void slot_btnSettingClick();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void startRefresh();
    void endRefresh();
    void onMovieFrame(int frameNumber);
    void followWindow();
    void showWindowState();

    int m_nMode = 0;
    QPushButton* m_pMaxBtn = nullptr;
    QPushButton* m_pMinBtn = nullptr;
    QPushButton* m_pCloseBtn = nullptr;
    QPushButton* m_pRefreshBtn = nullptr;
    QMovie* m_pRefreshMovie = nullptr;
    QLabel* m_pRefreshGifLabel = nullptr;
    QLabel* m_pLogoLabel = nullptr;
    QPushButton* m_pSettingBtn = nullptr;
    QPointer<QWidget> m_pSettingPopup;
};
