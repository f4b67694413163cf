#pragma once

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QString>
#include <QWidget>

class QLabel;
class QNetworkReply;
class QPushButton;

// The widgets of the homework window, built in code.
struct LessonCreativityWidgetUi
{
    QWidget* title_widget = nullptr;
    QPushButton* close_Button = nullptr;
    QLabel* title_label = nullptr;
    QWidget* content_widget = nullptr;
    QLabel* pic_label = nullptr;
    QWidget* bottom_widget = nullptr;
    QPushButton* finish_Button = nullptr;
};

// The after-class creative homework: its picture and a button to its web page.
class LessonCreativityWidget : public QWidget
{
    Q_OBJECT
public:
    explicit LessonCreativityWidget(QWidget* parent = nullptr);
    ~LessonCreativityWidget() override;

    // type is part of the reply but changes nothing here.
    void setData(int type, const QString& pictureUrl, const QString& pageUrl);

    LessonCreativityWidgetUi* m_pUi = nullptr;
    QString m_strPageUrl;
    QNetworkAccessManager m_networkManager;
    QNetworkRequest m_request;

public slots:
    void slot_replyFinished(QNetworkReply* reply);

private slots:
    void slot_goCreativityPage();
};
