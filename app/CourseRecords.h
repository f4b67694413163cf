#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>

// Records of the lobby's backend data and the four program-wide lists that
// HttpBase's reply parsers fill.

struct TeacherInfo
{
    QString name;
    QString roleName;
    QString headUrl;
};

struct CoursePackageInfo
{
    QString id;
    QString lessonPackageUrl;
    QString name;
    QString lessonBegin;
    QString lessonEnd;
    QString lessonTimes;
    QString finishLesson;
    QString allLesson;
    QVector<TeacherInfo> lectureResponses;
};

struct LessonRowInfo
{
    QString id;
    int type = 0;
    int lessonTool = 0;
    QString rowIndex;
    QString name;
    QString lessonDateTime;
    QString lessonPreview;
    int lessonPreviewStatus = 0;
    QString lessonLecture;
    QString lessonExercise;
    int lessonExerciseStatus = 0;
    QString lessonCreativityId;
    int liveType = 0;
    QString videoCamUrl;
    QString videoTeacherUrl;
    QString mixUrl;
    // The package whose lesson list held this row; what the row's clicks report.
    QString packageId;
};

struct LessonCardInfo
{
    QString id;
    int type = 0;
    int lessonTool = 0;
    QString packageId;
    QString lessonPackageUrl;
    QString name;
    QString lessonPackageName;
    QString lessonTimeDate;
    QString lessonTime;
    QString mainTeacher;
    QString mainTeacherHeadUrl;
    int liveType = 0;
    QString videoCamUrl;
    QString videoTeacherUrl;
    QString mixUrl;
    QString lessonPreview;
    int lessonPreviewStatus = 0;
    QString lessonLecture;
    QString lessonExercise;
    int lessonExerciseStatus = 0;
    QString lessonCreativityId;
};

extern QList<CoursePackageInfo> g_listCoursePackage;
extern QList<LessonRowInfo> g_listLessonToLearn;
extern QList<LessonRowInfo> g_listLessonLearned;
extern QList<LessonCardInfo> g_listStartCourse;

// One record from one element of a reply's "data" array; an element that is
// not an object gives an empty record.
CoursePackageInfo coursePackageFromJson(const QVariant& element);
LessonRowInfo lessonRowFromJson(const QVariant& element, int position);
LessonCardInfo lessonCardFromJson(const QVariant& element);
