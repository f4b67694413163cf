/*
 * Declares the course package card. The card holds its picture label, network manager and request
 * by value. It also keeps the package id and ready-made header texts, which a click copies into
 * the lesson page.
 */
#pragma once

#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QWidget>

#include "CourseRecords.h"

class QNetworkReply;

// One course package of the all-courses list; a click opens its lessons.
class ClassCourseWidget : public QWidget
{
    Q_OBJECT
public:
    ClassCourseWidget(const CoursePackageInfo& info, QWidget* parent = nullptr);
    ~ClassCourseWidget() override;

    QLabel m_picLabel;
    QNetworkAccessManager m_networkManager;
    QNetworkRequest m_request;
    QString m_strId;
    QString m_strNavPath;
    QString m_strPicUrl;
    QString m_strName;
    QString m_strDateText;
    QString m_strTimesText;
    QString m_strProgressText;

public slots:
    void slot_replyFinished(QNetworkReply* reply);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};
