#pragma once

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QWidget>

class CustomBtnWidget;
class QLabel;
class QNetworkReply;

// Navigation bar of the course window: picture, name, the two navigation
// buttons and the version.
class CourseListLeftWidget : public QWidget
{
    Q_OBJECT
public:
    CourseListLeftWidget(const QString& headUrl, const QString& name, QWidget* parent = nullptr);
    ~CourseListLeftWidget() override;

    QLabel* m_pHeadLabel = nullptr;
    QLabel* m_pNameLabel = nullptr;
    QNetworkAccessManager m_networkManager;
    QNetworkRequest m_request;
    CustomBtnWidget* m_pBtnStartClass = nullptr;
    CustomBtnWidget* m_pBtnMyCourse = nullptr;

public slots:
    void slot_courseSelClick();
    void slot_replyFinished(QNetworkReply* reply);
};
