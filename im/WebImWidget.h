#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>
#include <atomic>

class EmbeddedWebView;
class WebImObj;

// The hidden IM page and its web channel: texts to the page go through
// sendToJsData, texts from it come out of signal_receiveJsMsg. Only a page
// of the IM page's own origin is heard or spoken to.
class WebImWidget : public QWidget
{
    Q_OBJECT
public:
    explicit WebImWidget(QWidget* parent = nullptr);
    ~WebImWidget() override;

    // Any thread: logged at once, handed to the page on the GUI thread.
    void sendToJsData(QString text);
    // What the log may show of a text: a "pwd" member without its value.
    static QString loggedText(const QString& text);
    static bool isImOrigin(const QUrl& url);

    // Written on the GUI thread, read by the IM worker.
    std::atomic_bool m_bPageLoaded{false};
    // Null when the web engine cannot be loaded.
    EmbeddedWebView* m_pWebView = nullptr;
    WebImObj* m_pWebImObj = nullptr;

signals:
    void signal_receiveJsMsg(QString jsonData);
    // Carries a text from the sending thread to the GUI thread.
    void signal_toPage(QString text);

public slots:
    void slot_loadFinish(bool status);

private slots:
    void slot_deliverToPage(QString text);
    void slot_receiveFromPage(QString text);
};
