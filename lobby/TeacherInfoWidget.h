/*
 * Declares the teacher badge. Its head label, network manager and request are held by value, so
 * they are created with the badge and destroyed with it.
 */
#pragma once

#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QWidget>

class QNetworkReply;

// Teacher badge: framed head picture, name and role.
class TeacherInfoWidget : public QWidget
{
    Q_OBJECT
public:
    TeacherInfoWidget(const QString& headUrl, const QString& name, const QString& roleName, QWidget* parent = nullptr);
    ~TeacherInfoWidget() override;

    QLabel m_headLabel;
    QNetworkAccessManager m_networkManager;
    QNetworkRequest m_request;

public slots:
    void slot_replyFinished(QNetworkReply* reply);
};
