#pragma once

#include <QWidget>

class QLabel;
class QTimer;

// The one channel for short notices: a dark rounded box over the main window
// in use, hidden 2000 ms after the last call.
class ToastWidget : public QWidget
{
    Q_OBJECT
public:
    // Created at first use; deleted while the application object still exists.
    static ToastWidget* instance();

    void showToast(const QString& text, int kind);

    QLabel* textLabel() const { return m_pTextLabel; }
    QLabel* pictureLabel() const { return m_pPictureLabel; }
    QTimer* hideTimer() const { return m_pHideTimer; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ToastWidget();
    ~ToastWidget() override;
    static void destroyInstance();

    QLabel* m_pTextLabel = nullptr;
    QLabel* m_pPictureLabel = nullptr;
    QTimer* m_pHideTimer = nullptr;
};
