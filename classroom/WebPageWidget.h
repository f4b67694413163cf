#pragma once

#include <QString>
#include <QWidget>

class EmbeddedWebView;
class QUrl;
class WebClass;

// The creative-work page of a live lesson: an embedded web view whose script
// talks to the program through the channel object "webobj". The live window
// shows and hides it on the teacher's commands and supplies its buttons.
class WebPageWidget : public QWidget
{
    Q_OBJECT
public:
    explicit WebPageWidget(QWidget* parent = nullptr);
    ~WebPageWidget() override;

    void initWebView();
    void loadTamblePage(const QString& command);
    void closeTamblePage();
    void submitTambleWork();
    void refreshPage();
    // url is of the creative-work page's origin.
    static bool isTambleOrigin(const QUrl& url);

    // Null until initWebView, and when the web engine cannot be loaded.
    EmbeddedWebView* m_pWebView = nullptr;
    WebClass* m_pWebClass = nullptr;
    QString m_strWorkUrl;
    bool m_bSubmitting = false;
    QString m_strLastIndex;
    bool m_bClosing = false;

signals:
    void signal_loadFinishStatus(bool status);

public slots:
    void slot_receiveJsMsg(const QString& jsonData);
    void slot_loadFinish(bool status);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // logText is what the log shows instead of text; empty = text itself.
    void sendWebMsg(const QString& text, const QString& logText = QString());
    void sendLoginMsg(const QString& url);
    void sendSubmitRequest();
    void clearPage();
};
