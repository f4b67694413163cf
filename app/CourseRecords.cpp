/*
 * Turns elements of backend JSON replies, already converted to QVariant, into course package,
 * lesson row and lesson card records, and defines the four program-wide lists that hold them.
 * Small helpers read each field by name, so a missing or mistyped field becomes an empty string or
 * zero instead of failing. Rows and cards share their common lesson fields through one template,
 * then each adds its own.
 */
#include "CourseRecords.h"

QList<CoursePackageInfo> g_listCoursePackage;
QList<LessonRowInfo> g_listLessonToLearn;
QList<LessonRowInfo> g_listLessonLearned;
QList<LessonCardInfo> g_listStartCourse;

namespace {

QString text(const QVariantMap& map, const char* key)
{
    return map.value(QLatin1String(key)).toString();
}

int number(const QVariantMap& map, const char* key)
{
    return map.value(QLatin1String(key)).toInt();
}

int flag(const QVariantMap& map, const char* key)
{
    // Any nonzero value counts as set: a type of 2 is stored as 1, and a missing key as 0.
    return number(map, key) != 0 ? 1 : 0;
}

// Only the four known lesson states are stored; anything else means "waiting".
int liveType(const QVariantMap& map)
{
    const int value = number(map, "liveType");
    // Examples: 2 stays 2, while 7 or -1 become 0.
    return (value >= 0 && value <= 3) ? value : 0;
}

// The fields a lesson row and a lesson card share.
template <typename Lesson>
void fillLesson(Lesson& info, const QVariantMap& map)
{
    info.id = text(map, "id");
    info.type = flag(map, "type");
    info.lessonTool = flag(map, "lessonTool");
    info.name = text(map, "name");
    info.lessonPreview = text(map, "lessonPreview");
    info.lessonPreviewStatus = number(map, "lessonPreviewStatus");
    info.lessonLecture = text(map, "lessonLecture");
    info.lessonExercise = text(map, "lessonExercise");
    info.lessonExerciseStatus = number(map, "lessonExerciseStatus");
    info.lessonCreativityId = text(map, "lessonCreativityId");
    info.liveType = liveType(map);
    info.videoCamUrl = text(map, "videoCamUrl");
    info.videoTeacherUrl = text(map, "videoTeacherUrl");
    info.mixUrl = text(map, "mixUrl");
}

} // namespace

CoursePackageInfo coursePackageFromJson(const QVariant& element)
{
    const QVariantMap map = element.toMap();
    CoursePackageInfo info;
    info.id = text(map, "id");
    info.lessonPackageUrl = text(map, "lessonPackageUrl");
    info.name = text(map, "name");
    info.lessonBegin = text(map, "lessonBegin");
    info.lessonEnd = text(map, "lessonEnd");
    info.lessonTimes = text(map, "lessonTimes");
    info.finishLesson = text(map, "finishLesson");
    info.allLesson = text(map, "allLesson");
    const QVariantList teachers = map.value(QStringLiteral("lectureResponses")).toList();
    for (const QVariant& teacherValue : teachers) {
        const QVariantMap teacher = teacherValue.toMap();
        // An entry that is not an object still appends a teacher, with all three fields empty.
        info.lectureResponses.append({text(teacher, "name"), text(teacher, "roleName"), text(teacher, "headUrl")});
    }
    return info;
}

LessonRowInfo lessonRowFromJson(const QVariant& element, int position)
{
    const QVariantMap map = element.toMap();
    LessonRowInfo info;
    fillLesson(info, map);
    // The caller chooses the position; it is stored as text, so 3 becomes "3".
    info.rowIndex = QString::number(position);
    // Date text and time text are joined with no separator, and a missing part adds nothing.
    info.lessonDateTime = text(map, "lessonDateTime") + text(map, "lessonTime");
    return info;
}

LessonCardInfo lessonCardFromJson(const QVariant& element)
{
    const QVariantMap map = element.toMap();
    LessonCardInfo info;
    fillLesson(info, map);
    // Cards take packageId from the element. lessonRowFromJson leaves a row's packageId empty, and
    // mainTeacherHeadUrl is not read here.
    info.packageId = text(map, "packageId");
    info.lessonPackageUrl = text(map, "lessonPackageUrl");
    info.lessonPackageName = text(map, "lessonPackageName");
    info.lessonTimeDate = text(map, "lessonTimeDate");
    info.lessonTime = text(map, "lessonTime");
    info.mainTeacher = text(map, "mainTeacher");
    return info;
}
