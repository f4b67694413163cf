/*
 * Checks the parsers in CourseRecords against small JSON texts read through parseJson. A lesson
 * row and a lesson card built from the same text must agree on liveType and type. Ids and counts
 * given as numbers are expected back as strings. An unknown or negative live state is expected to
 * read as 0. A teacher list is expected element by element, and a value that is not an object is
 * expected to give defaults while keeping the row index it was given.
 */
#include <QtTest>

#include "CourseRecords.h"
#include "JsonUtil.h"

// QtTest runs each private slot as a case; lessonStateAndFlags_data supplies the rows that
// lessonStateAndFlags fetches.
class RecordsTest : public QObject
{
    Q_OBJECT
private slots:
    void lessonStateAndFlags_data();
    void lessonStateAndFlags();
    void packageTeachers();
    void rowAndCardDates();
    void notAnObject();
};

namespace {
// Returns an invalid QVariant when parseJson reports failure, so a malformed literal reaches the
// parsers as a non-object instead of a partial value.
QVariant read(const char* json)
{
    bool ok = false;
    const QVariant value = parseJson(QString::fromUtf8(json), ok);
    return ok ? value : QVariant();
}
} // namespace

void RecordsTest::lessonStateAndFlags_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("liveType");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("id");

    // The numeric id 1024 is expected back as the string "1024".
    QTest::newRow("live now") << QByteArray(R"({"id":1024,"liveType":3,"type":1})") << 3 << 1 << "1024";
    // liveType 7 is expected to read as 0 and type 5 as 1, and a string id is kept as it is.
    QTest::newRow("unknown state is waiting") << QByteArray(R"({"id":"a7","liveType":7,"type":5})") << 0 << 1 << "a7";
    QTest::newRow("negative state is waiting") << QByteArray(R"({"liveType":-1,"type":0})") << 0 << 0 << "";
    // Null values are expected to give the same defaults as absent keys: 0, 0 and an empty id.
    QTest::newRow("null values") << QByteArray(R"({"id":null,"liveType":null,"type":null})") << 0 << 0 << "";
}

void RecordsTest::lessonStateAndFlags()
{
    QFETCH(QByteArray, json);
    QFETCH(int, liveType);
    QFETCH(int, type);
    QFETCH(QString, id);
    const LessonRowInfo row = lessonRowFromJson(read(json.constData()), 4);
    const LessonCardInfo card = lessonCardFromJson(read(json.constData()));
    QCOMPARE(row.liveType, liveType);
    QCOMPARE(card.liveType, liveType);
    QCOMPARE(row.type, type);
    QCOMPARE(card.type, type);
    QCOMPARE(row.id, id);
    QCOMPARE(row.rowIndex, QStringLiteral("4"));
}

void RecordsTest::packageTeachers()
{
    const CoursePackageInfo none = coursePackageFromJson(read(R"({"id":7,"name":"P"})"));
    QVERIFY(none.lectureResponses.isEmpty());
    QCOMPARE(none.id, QStringLiteral("7"));
    const CoursePackageInfo two = coursePackageFromJson(read(
        R"({"lectureResponses":[{"name":"A","roleName":"r1","headUrl":"u1"},{"name":"B"}],"allLesson":24})"));
    QCOMPARE(two.lectureResponses.size(), 2);
    QCOMPARE(two.lectureResponses.at(0).headUrl, QStringLiteral("u1"));
    QCOMPARE(two.lectureResponses.at(1).name, QStringLiteral("B"));
    QCOMPARE(two.allLesson, QStringLiteral("24"));
}

void RecordsTest::rowAndCardDates()
{
    const char* json = R"({"lessonDateTime":"2024-03-05","lessonTime":"19:00","lessonTimeDate":"2024-03-05"})";
    // The row joins lessonDateTime and lessonTime with no separator, so "2024-03-05" and "19:00"
    // give "2024-03-0519:00". The card keeps lessonTimeDate and lessonTime as separate fields.
    QCOMPARE(lessonRowFromJson(read(json), 0).lessonDateTime, QStringLiteral("2024-03-0519:00"));
    const LessonCardInfo card = lessonCardFromJson(read(json));
    QCOMPARE(card.lessonTimeDate, QStringLiteral("2024-03-05"));
    QCOMPARE(card.lessonTime, QStringLiteral("19:00"));
}

void RecordsTest::notAnObject()
{
    // The unsigned 5 is not a map, yet the row still carries the index 2 given by the caller.
    const LessonRowInfo row = lessonRowFromJson(QVariant(5u), 2);
    QVERIFY(row.id.isEmpty());
    QCOMPARE(row.liveType, 0);
    QCOMPARE(row.rowIndex, QStringLiteral("2"));
}

// Runs without a GUI application; the moc include below is needed because RecordsTest is declared
// with Q_OBJECT inside this .cpp.
QTEST_GUILESS_MAIN(RecordsTest)
#include "test_records.moc"
