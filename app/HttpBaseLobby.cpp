// HttpBase: the lobby's queries and their reply parsers.
#include "HttpBase.h"

#include <QDebug>

#include "CourseListAllClassInfo.h"
#include "CourseListWidget.h"
#include "CourseRecords.h"
#include "LessonCreativityWidget.h"
#include "SwitchPageWidget.h"
#include "kezApp.h"

namespace {

// Common steps of the lobby parsers: network error, unreadable body, bad
// code or success; true when the reply can be used.
bool readGoodReply(QNetworkReply::NetworkError error, const QByteArray& body, const QString& networkToast,
                   const QString& badToast, QVariantMap& map)
{
    // A transport failure is checked before the body, so it shows networkToast even when the body
    // holds a readable error reply.
    if (error != QNetworkReply::NoError) {
        httpToast(networkToast);
        return false;
    }
    if (!httpReadReply(body, map))
        return false;
    // badToast is for a reply that arrived and parsed but that httpIsGoodReply rejects; a body
    // httpReadReply cannot read returns false without a toast from this function.
    if (!httpIsGoodReply(map)) {
        httpToast(badToast);
        return false;
    }
    return true;
}

// Does nothing when the app object or its course list window is absent; by then the parsers have
// already filled the global lists.
void showFirstPage(CourseListWidget::PagerKind kind)
{
    kezApp* app = kezApp::self();
    if (app && app->m_pCourseListWidget)
        app->m_pCourseListWidget->showFirstPage(kind);
}

} // namespace

// Asks for the role's course packages filtered by status, which is sent as the number query pair;
// the status is kept so getClassCourseAllReply can drop a reply to an earlier filter.
void HttpBase::getClassCourseAll(QString status)
{
    const QString url = g_strUrlPackageRoleList + httpQueryPair(QStringLiteral("number"), status) + QLatin1Char('&')
                        + httpQueryPair(QStringLiteral("roleId"), QString::number(m_nRoleId)) + QLatin1Char('&')
                        + httpQueryPair(QStringLiteral("roleName"), m_strRoleName);
    qDebug() << "getClassCourseAll:" << url;
    // Set before sending, so after quick calls for "1" then "2" the field reads "2" and the reply
    // handler's stale check compares against the later filter.
    m_strPackageListStatus = status;
    sendGetRequest(lessonRequest(url));
}

void HttpBase::getClassCourseAll_Info(QString packageId)
{
    const QString url = g_strUrlLessonListClient + httpQueryPair(QStringLiteral("id"), packageId) + QLatin1Char('&')
                        + httpQueryPair(QStringLiteral("role"), m_strRoleName) + QLatin1Char('&')
                        + httpQueryPair(QStringLiteral("roleId"), QString::number(m_nRoleId));
    qDebug() << "getClassCourseAll_Info:" << url;
    // Another package's lessons must not stand under this one's header while
    // its own are on the way.
    if (packageId != m_strLessonListPackageId) {
        g_listLessonToLearn.clear();
        g_listLessonLearned.clear();
        if (CourseListWidget* window = kezApp::self()->m_pCourseListWidget)
            window->m_pCourseListAllClassInfo->m_pSwitchPageWidget->showPage(0);
    }
    // The reply handler uses this id both for its stale check and as each row's packageId.
    m_strLessonListPackageId = packageId;
    sendGetRequest(lessonRequest(url));
}

// No field records this request, so getStartCourseReply applies whatever reply comes back.
void HttpBase::getStartCourse()
{
    const QString url = g_strUrlLessonRoleList + httpQueryPair(QStringLiteral("roleId"), QString::number(m_nRoleId))
                        + QLatin1Char('&') + httpQueryPair(QStringLiteral("roleName"), m_strRoleName);
    qDebug() << "getStartCourse:" << url;
    sendGetRequest(lessonRequest(url));
}

void HttpBase::getLessonCreativity_info(QString creativityId)
{
    const QString url = g_strUrlShowCreativity + httpQueryPair(QStringLiteral("id"), creativityId);
    qDebug() << "getLessonCreativity_info:" << url;
    sendGetRequest(lessonRequest(url));
}

void HttpBase::getClassCourseAllReply(QNetworkReply::NetworkError error, const QByteArray& body)
{
    // Another filter's packages must not fill the list under this one.
    if (isStaleReply(QStringLiteral("number"), m_strPackageListStatus))
        return;
    QVariantMap map;
    if (!readGoodReply(error, body, QStringLiteral("获取课程列表失败"), QStringLiteral("获取课包失败"), map))
        return;
    // The old packages are cleared only after a good reply, so a failed fetch leaves the previous
    // list in place.
    g_listCoursePackage.clear();
    for (const QVariant& element : map.value(QStringLiteral("data")).toList())
        g_listCoursePackage.append(coursePackageFromJson(element));
    showFirstPage(CourseListWidget::AllCoursesPager);
}

void HttpBase::getClassCourseAll_InfoReply(QNetworkReply::NetworkError error, const QByteArray& body)
{
    // Another package's lessons must not fill the table under this one's header.
    if (isStaleReply(QStringLiteral("id"), m_strLessonListPackageId))
        return;
    QVariantMap map;
    if (!readGoodReply(error, body, QStringLiteral("获取课程列表失败"), QStringLiteral("获取当前课包下课节失败"), map))
        return;
    // getClassCourseAll_Info already cleared these when the package changed; clearing again here
    // drops rows of the same package from an earlier reply.
    g_listLessonToLearn.clear();
    g_listLessonLearned.clear();
    const QVariantList data = map.value(QStringLiteral("data")).toList();
    for (int i = 0; i < data.size(); ++i) {
        // Each row gets its position in the reply, and its packageId from the requested id rather
        // than from the JSON.
        LessonRowInfo row = lessonRowFromJson(data.at(i), i);
        row.packageId = m_strLessonListPackageId;
        // Only arrive equal to 1 marks a lesson learned; 0, any other number or a missing key puts
        // it among those to learn.
        if (data.at(i).toMap().value(QStringLiteral("arrive")).toInt() == 1)
            g_listLessonLearned.append(row);
        else
            g_listLessonToLearn.append(row);
    }
    showFirstPage(CourseListWidget::LessonTablePager);
}

void HttpBase::getStartCourseReply(QNetworkReply::NetworkError error, const QByteArray& body)
{
    QVariantMap map;
    if (!readGoodReply(error, body, QStringLiteral("获取课程列表失败"), QStringLiteral("获取今日课节失败"), map))
        return;
    g_listStartCourse.clear();
    for (const QVariant& element : map.value(QStringLiteral("data")).toList())
        g_listStartCourse.append(lessonCardFromJson(element));
    showFirstPage(CourseListWidget::WeekPager);
}

void HttpBase::getLessonCreativity_infoReply(QNetworkReply::NetworkError error, const QByteArray& body)
{
    QVariantMap map;
    if (!readGoodReply(error, body, QStringLiteral("获取课后创作失败"), QStringLiteral("获取课后创意失败"), map))
        return;
    // A missing data object, urlList or type reads as empty or 0 through QVariant's defaults, so
    // the widget still opens; only the first address in urlList is used.
    const QVariantMap data = map.value(QStringLiteral("data")).toMap();
    const QVariantList urls = data.value(QStringLiteral("urlList")).toList();
    const QString pictureUrl = urls.isEmpty() ? QString() : urls.first().toString();
    const int kind = data.value(QStringLiteral("type")).toInt();
    const QString pageUrl = data.value(QStringLiteral("questionUrl")).toString();

    // The widget has no parent here, and each good reply opens another one as its own window.
    auto* widget = new LessonCreativityWidget(nullptr);
    widget->setData(kind, pictureUrl, pageUrl);
    widget->show();
}
