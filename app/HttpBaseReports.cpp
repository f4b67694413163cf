// HttpBase: the reports of what the student did.
#include "HttpBase.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "JsonUtil.h"
#include "TestQuestionManager.h"
#include "kezApp.h"

// Ids go out as numbers. One too large for an int keeps its value as a
// 64-bit number rather than turning into 0; one that is no number at all is 0.
QJsonValue httpIdValue(const QString& id)
{
    // For example "123" becomes the int 123, "3000000000" fails toInt and becomes the 64-bit
    // 3000000000, and "12a" becomes 0.
    bool ok = false;
    const int asInt = id.toInt(&ok);
    if (ok)
        return QJsonValue(asInt);
    const qint64 asLong = id.toLongLong(&ok);
    if (ok)
        return QJsonValue(asLong);
    return QJsonValue(0);
}

namespace {

// Compact output has no spaces or line breaks, so the logged body is exactly what is posted.
QByteArray compact(const QJsonArray& array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Local time of this machine in 24-hour form, with no zone in the text.
QString nowText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// Fields every lesson report shares; the ids go through httpIdValue, while studentId is the role
// id as a plain int.
QJsonObject lessonReport(const QString& lessonPackageId, const QString& lessonInfoId, int roleId)
{
    QJsonObject object;
    object.insert(QStringLiteral("lessonInfoId"), httpIdValue(lessonInfoId));
    object.insert(QStringLiteral("lessonPackageId"), httpIdValue(lessonPackageId));
    object.insert(QStringLiteral("studentId"), roleId);
    return object;
}

} // namespace

// Marks the lesson as prepared; like the other lesson reports, the body is a JSON array holding
// one object.
void HttpBase::postCoursePreviewInfo(QString lessonPackageId, QString lessonInfoId)
{
    QJsonObject object = lessonReport(lessonPackageId, lessonInfoId, m_nRoleId);
    object.insert(QStringLiteral("prepare"), 1);
    const QByteArray body = compact(QJsonArray{object});
    qDebug() << "postCoursePreviewInfo:" << g_strUrlStudentWorkCreate << "byteData:" << QString::fromUtf8(body);
    sendPostRequest(reportRequest(g_strUrlStudentWorkCreate), body);
}

void HttpBase::postLiveArriveInfo(QString lessonPackageId, QString lessonInfoId)
{
    QJsonObject object = lessonReport(lessonPackageId, lessonInfoId, m_nRoleId);
    // The arrival time is taken when the report is built, not from the lesson.
    object.insert(QStringLiteral("arriveDate"), nowText());
    const QByteArray body = compact(QJsonArray{object});
    qDebug() << "postLiveArriveInfo:" << g_strUrlArriveData << "requir data:" << QString::fromUtf8(body);
    sendPostRequest(reportRequest(g_strUrlArriveData), body);
}

// seconds goes out as watchLong alongside the leave time taken now.
void HttpBase::postLiveLeaveInfo(QString lessonPackageId, QString lessonInfoId, int seconds)
{
    QJsonObject object = lessonReport(lessonPackageId, lessonInfoId, m_nRoleId);
    object.insert(QStringLiteral("skipDate"), nowText());
    object.insert(QStringLiteral("watchLong"), seconds);
    const QByteArray body = compact(QJsonArray{object});
    qDebug() << "postLiveLeaveInfo:" << g_strUrlSkipData << "byteData:" << QString::fromUtf8(body);
    sendPostRequest(reportRequest(g_strUrlSkipData), body);
}

// Carries only the seconds watched, with no time stamp.
void HttpBase::postPlaybackLookInfo(QString lessonPackageId, QString lessonInfoId, int seconds)
{
    QJsonObject object = lessonReport(lessonPackageId, lessonInfoId, m_nRoleId);
    object.insert(QStringLiteral("watchPlayback"), seconds);
    const QByteArray body = compact(QJsonArray{object});
    qDebug() << "postPlaybackLookInfo:" << g_strUrlPlaybackData << "postData:" << QString::fromUtf8(body);
    sendPostRequest(reportRequest(g_strUrlPlaybackData), body);
}

// Unlike the lesson reports, the ids here come from the app object rather than m_nRoleId, and the
// body is a single object, not an array.
void HttpBase::postSubmitTestQuestionInfo(QString lessonPackageId, QString lessonInfoId, QString index, bool isCorrect,
                                          QStringList answers)
{
    kezApp* app = kezApp::self();
    QJsonObject object;
    object.insert(QStringLiteral("studentId"), httpIdValue(app->m_strStudentId));
    object.insert(QStringLiteral("lessonId"), httpIdValue(lessonInfoId));
    object.insert(QStringLiteral("lectureId"), httpIdValue(app->m_strLecturerId));
    object.insert(QStringLiteral("headerTeacherId"), httpIdValue(app->m_strHeadTeacherId));
    // lessonTimes joins a prefix with the three ids: package "7", lesson "42" and index "3" give
    // "bj_7_42_3".
    object.insert(QStringLiteral("lessonTimes"),
                  QStringLiteral("bj_") + lessonPackageId + QLatin1Char('_') + lessonInfoId + QLatin1Char('_') + index);
    object.insert(QStringLiteral("isCorrect"), isCorrect ? 1 : 0);
    object.insert(QStringLiteral("lessonPackageId"), httpIdValue(lessonPackageId));
    // Only the answers A, B and C become answerA, answerB or answerC set to 1; any other text is
    // dropped, and a repeated letter sets the same key again.
    for (const QString& answer : answers) {
        if (answer == QLatin1String("A") || answer == QLatin1String("B") || answer == QLatin1String("C"))
            object.insert(QStringLiteral("answer") + answer, 1);
    }
    const QByteArray body = compact(object);
    qDebug() << "postSubmitTestQuestionInfo:" << g_strUrlAnswerRecord << "byteData:" << QString::fromUtf8(body);
    sendPostRequest(reportRequest(g_strUrlAnswerRecord), body);
}

// Same shape as the answer report, keyed by creativityTimes such as "7_42_3" without a prefix; url
// and workId stay strings while the ids go out as numbers.
void HttpBase::postSubmitCreativityInfo(QString lessonPackageId, QString lessonInfoId, QString url, QString workId,
                                        QString index, bool finish, bool flag)
{
    kezApp* app = kezApp::self();
    QJsonObject object;
    object.insert(QStringLiteral("studentId"), httpIdValue(app->m_strStudentId));
    object.insert(QStringLiteral("creativityTimes"),
                  lessonPackageId + QLatin1Char('_') + lessonInfoId + QLatin1Char('_') + index);
    object.insert(QStringLiteral("finish"), finish ? 1 : 0);
    object.insert(QStringLiteral("headerTeacherId"), httpIdValue(app->m_strHeadTeacherId));
    object.insert(QStringLiteral("lessonId"), httpIdValue(lessonInfoId));
    object.insert(QStringLiteral("lessonPackageId"), httpIdValue(lessonPackageId));
    object.insert(QStringLiteral("url"), url);
    object.insert(QStringLiteral("workId"), workId);
    // flag true sends creativityType 0, false sends 1.
    object.insert(QStringLiteral("creativityType"), flag ? 0 : 1);
    const QByteArray body = compact(object);
    qDebug() << g_strUrlCreativityCreate << "byteData:" << QString::fromUtf8(body);
    sendPostRequest(reportRequest(g_strUrlCreativityCreate), body);
}

// Reads the body with parseJson directly, so a transport error, unreadable JSON and a rejected
// reply all give the same toast.
void HttpBase::postSubmitTestQuestionReply(QNetworkReply::NetworkError error, const QByteArray& body)
{
    bool ok = false;
    const QVariantMap map = parseJson(QString::fromUtf8(body), ok).toMap();
    if (error != QNetworkReply::NoError || !ok || !httpIsGoodReply(map)) {
        httpToast(QStringLiteral("提交答案失败，请检查网络"));
        return;
    }
    kezApp* app = kezApp::self();
    // data() yields null when the app holds no manager, and then no result is shown.
    if (TestQuestionManager* quiz = app ? app->m_pTestQuestionManager.data() : nullptr)
        quiz->showAnswerResult();
}
