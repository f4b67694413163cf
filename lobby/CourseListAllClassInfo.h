#pragma once

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QWidget>

#include "CourseRecords.h"

class CustomBtnWidget;
class QLabel;
class QNetworkReply;
class QTableWidget;
class SwitchPageWidget;

// The lessons of one course package: header, the two tabs, a table page
// and its pager.
class CourseListAllClassInfo : public QWidget
{
    Q_OBJECT
public:
    explicit CourseListAllClassInfo(QWidget* parent = nullptr);
    ~CourseListAllClassInfo() override;

    void setCourseInfo(const QString& path, const QString& pictureUrl, const QString& name, const QString& dateText,
                       const QString& timesText, const QString& progressText);
    void fillToLearnRows(const QList<LessonRowInfo>& records);
    void fillLearnedRows(const QList<LessonRowInfo>& records);

    QString m_strPackageName;
    QLabel* m_pNavLabel = nullptr;
    QLabel* m_pPicLabel = nullptr;
    QLabel* m_pNameLabel = nullptr;
    QLabel* m_pDateLabel = nullptr;
    QLabel* m_pTimesLabel = nullptr;
    QLabel* m_pProgressLabel = nullptr;
    CustomBtnWidget* m_pTabToLearn = nullptr;
    CustomBtnWidget* m_pTabLearned = nullptr;
    bool m_bStudiedTab = false;
    QTableWidget* m_pTableWidget = nullptr;
    QNetworkAccessManager m_networkManager;
    QNetworkRequest m_request;
    SwitchPageWidget* m_pSwitchPageWidget = nullptr;

public slots:
    void slot_studyStatusTabClick();
    void slot_replyFinished(QNetworkReply* reply);

private:
    void showToLearnColumns();
    void showLearnedColumns();
    void setTextCell(int row, int column, const QString& text);
    // Clears the table and writes each row's number and name; the row count.
    int startRows(const QList<LessonRowInfo>& records);

    // The picture request of the package shown; only its answer may land.
    QPointer<QNetworkReply> m_pPictureReply;
};
