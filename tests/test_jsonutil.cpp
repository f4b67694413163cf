/*
 * Unit tests for the JSON helpers in JsonUtil.h. parseJson turns text into a QVariant tree and
 * reports success through a bool reference, while serializeJson and serializeJsonValue turn
 * QVariants back into UTF-8 bytes. Data-driven rows pin the strict cases and also the lenient
 * ones, such as extra commas, loose unicode escapes and ignored trailing text, so any change in
 * how forgiving the parser is shows up here. Depth rows test nesting against kJsonMaxDepth. The
 * last test passes writer output through QJsonDocument and back through parseJson, so reader and
 * writer have to agree.
 */
#include <QtTest>
#include <QRect>
#include <cmath>
#include <limits>

#include "JsonUtil.h"

class JsonUtilTest : public QObject
{
    Q_OBJECT
private slots:
    void reader_data();
    void reader();
    void readerNullText();
    void readerArrayKinds();
    void readerDepth_data();
    void readerDepth();
    void writer_data();
    void writer();
    void writerFailure();
    void writerOutputIsValidJson_data();
    void writerOutputIsValidJson();
};

void JsonUtilTest::reader_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");

    // An invalid QVariant reports UnknownType from userType(), so the failure rows and the null
    // row all expect it.
    const int invalid = QMetaType::UnknownType;
    // Non-negative integers that fit in 32 bits come back as UInt and negatives as Int. Wider
    // values step up to LongLong or ULongLong; for example, 4294967296 is one past the UInt
    // maximum.
    QTest::newRow("uint") << "42" << true << int(QMetaType::UInt) << QVariant(42u);
    QTest::newRow("negative int") << "-2" << true << int(QMetaType::Int) << QVariant(-2);
    QTest::newRow("negative 64-bit") << "-3000000000" << true << int(QMetaType::LongLong)
                                     << QVariant(qlonglong(-3000000000LL));
    QTest::newRow("unsigned 64-bit") << "4294967296" << true << int(QMetaType::ULongLong)
                                     << QVariant(qulonglong(4294967296ULL));
    // Twenty nines exceed the qulonglong maximum of about 1.8e19, so the digits are kept as a
    // string instead of the read failing.
    QTest::newRow("beyond 64 bits as text") << "99999999999999999999" << true << int(QMetaType::QString)
                                            << QVariant(QStringLiteral("99999999999999999999"));
    QTest::newRow("double") << "3.5" << true << int(QMetaType::Double) << QVariant(3.5);
    QTest::newRow("double with exponent") << "1.5e3" << true << int(QMetaType::Double) << QVariant(1500.0);
    // In these rows only a run containing a decimal point becomes a Double. 1e5 has no point and
    // stays text, and so does 1-2, which is no number at all.
    QTest::newRow("exponent without point is text") << "1e5" << true << int(QMetaType::QString)
                                                    << QVariant(QStringLiteral("1e5"));
    QTest::newRow("malformed run is text") << "1-2" << true << int(QMetaType::QString)
                                           << QVariant(QStringLiteral("1-2"));
    QTest::newRow("true") << "true" << true << int(QMetaType::Bool) << QVariant(true);
    // Spaces, tabs and line breaks before the value are skipped.
    QTest::newRow("false") << " \t\r\nfalse" << true << int(QMetaType::Bool) << QVariant(false);
    // null succeeds but yields an invalid QVariant, so callers must check ok rather than isValid()
    // to tell it apart from a failure.
    QTest::newRow("null") << "null" << true << invalid << QVariant();
    QTest::newRow("upper-case TRUE fails") << "TRUE" << false << invalid << QVariant();
    QTest::newRow("empty text fails") << "" << false << invalid << QVariant();
    QTest::newRow("whitespace only fails") << "  \n" << false << invalid << QVariant();
    QTest::newRow("closing bracket fails") << "]" << false << invalid << QVariant();

    QTest::newRow("escapes") << R"("a\"b\\c\/d\b\f\n\r\t")" << true << int(QMetaType::QString)
                             << QVariant(QStringLiteral("a\"b\\c/d\b\f\n\r\t"));
    QTest::newRow("unicode escape") << R"("\u0041\u4e2d")" << true << int(QMetaType::QString)
                                    << QVariant(QStringLiteral("A中"));
    QTest::newRow("unicode escape, hex prefix") << R"("\u0x41")" << true << int(QMetaType::QString)
                                                << QVariant(QStringLiteral("A"));
    QTest::newRow("unicode escape, sign and spaces") << R"("\u+041\u 42 ")" << true << int(QMetaType::QString)
                                                     << QVariant(QStringLiteral("AB"));
    QTest::newRow("unicode escape, negative wraps") << R"("\u-041")" << true << int(QMetaType::QString)
                                                    << QVariant(QString(QChar(0xFFBF)));
    QTest::newRow("unicode escape, not hex is 0") << R"("\uzzzz")" << true << int(QMetaType::QString)
                                                  << QVariant(QString(QChar(0)));
    // An escape letter the reader does not know is dropped together with its backslash, so \x
    // vanishes and b is kept.
    QTest::newRow("unknown escape dropped") << R"("a\xb")" << true << int(QMetaType::QString)
                                            << QVariant(QStringLiteral("ab"));
    QTest::newRow("short unicode escape fails") << R"("\u004)" << false << invalid << QVariant();
    QTest::newRow("backslash at end fails") << "\"abc\\" << false << invalid << QVariant();
    QTest::newRow("unterminated string fails") << "\"abc" << false << invalid << QVariant();

    // The values are UInt to match what the reader returns for small non-negative numbers.
    // QVariantMap orders its keys, so member order in the text does not affect equality.
    QVariantMap ab{{QStringLiteral("a"), 1u}, {QStringLiteral("b"), 2u}};
    QTest::newRow("object") << R"({"b":2,"a":1})" << true << int(QMetaType::QVariantMap) << QVariant(ab);
    // Inside objects, commas may be left out or repeated, and a repeated name overwrites the
    // earlier value.
    QTest::newRow("extra commas in object") << R"({,"a":1,,"b":2,})" << true << int(QMetaType::QVariantMap)
                                            << QVariant(ab);
    QTest::newRow("members without commas") << R"({"a":1 "b":2})" << true << int(QMetaType::QVariantMap)
                                            << QVariant(ab);
    QTest::newRow("repeated name keeps last") << R"({"a":0,"a":1,"b":2})" << true << int(QMetaType::QVariantMap)
                                              << QVariant(ab);
    // Reading stops after the first complete value, so whatever follows, even unbalanced brackets,
    // does not cause a failure.
    QTest::newRow("text after value ignored") << R"({"a":1,"b":2} trailing ]]] garbage)" << true
                                              << int(QMetaType::QVariantMap) << QVariant(ab);
    // After a failure inside an object, the result is still a map-typed QVariant but empty;
    // members read before the error, like a in the last row, are discarded.
    QTest::newRow("name without colon fails") << R"({"a" 1})" << false << int(QMetaType::QVariantMap)
                                              << QVariant(QVariantMap());
    QTest::newRow("unclosed object fails") << R"({"a":1)" << false << int(QMetaType::QVariantMap)
                                           << QVariant(QVariantMap());
    QTest::newRow("failed member empties object") << R"({"a":1,"b":x})" << false << int(QMetaType::QVariantMap)
                                                  << QVariant(QVariantMap());

    // The null element stays in the list as an invalid QVariant, so later elements keep their
    // positions.
    const QVariantList list{1u, QStringLiteral("x"), QVariant()};
    QTest::newRow("array with extra commas") << R"([,1,,"x",null,])" << true << int(QMetaType::QVariantList)
                                             << QVariant(list);
    QTest::newRow("empty array") << "[]" << true << int(QMetaType::QVariantList) << QVariant(QVariantList());
    QTest::newRow("unclosed array fails") << "[1,2" << false << int(QMetaType::QVariantList)
                                          << QVariant(QVariantList());
}

void JsonUtilTest::reader()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, type);
    QFETCH(QVariant, value);

    // readOk starts as the opposite of the expected value, which proves parseJson writes the flag
    // on this path rather than leaving it untouched.
    bool readOk = !ok;
    const QVariant result = parseJson(text, readOk);
    QCOMPARE(readOk, ok);
    // The type is compared on its own because QVariant equality can match numbers across types, so
    // 42u could equal 42 without this check.
    QCOMPARE(result.userType(), type);
    QCOMPARE(result, value);
}

void JsonUtilTest::readerNullText()
{
    bool ok = false;
    // A null QString reads as success with an invalid result, unlike the empty "" row above, which
    // is an empty but not null string and fails.
    const QVariant result = parseJson(QString(), ok);
    QVERIFY(ok);
    QVERIFY(!result.isValid());
}

void JsonUtilTest::readerArrayKinds()
{
    bool ok = false;
    // One list mixes number kinds, showing each element is typed by its own text.
    const QVariantList list = parseJson(QStringLiteral(R"([1, -2, 3.5, 4294967296, "x"])"), ok).toList();
    QVERIFY(ok);
    QCOMPARE(list.size(), 5);
    QCOMPARE(list.at(0).userType(), int(QMetaType::UInt));
    QCOMPARE(list.at(1).userType(), int(QMetaType::Int));
    QCOMPARE(list.at(2).userType(), int(QMetaType::Double));
    QCOMPARE(list.at(3).userType(), int(QMetaType::ULongLong));
    QCOMPARE(list.at(4), QVariant(QStringLiteral("x")));
}

void JsonUtilTest::readerDepth_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");

    // Both rows open 100000 levels and never close them; the test requires a failure to be
    // returned.
    QTest::newRow("100000 open brackets") << QString(100000, QLatin1Char('[')) << false;
    QTest::newRow("100000 open braces") << QString(QStringLiteral("{\"a\":")).repeated(100000) << false;
    // kJsonMaxDepth + 1 balanced brackets fail even though the text is well formed, while exactly
    // kJsonMaxDepth succeeds, so the limit itself is an allowed depth.
    QTest::newRow("deep but closed beyond the limit")
        << QString(kJsonMaxDepth + 1, QLatin1Char('[')) + QString(kJsonMaxDepth + 1, QLatin1Char(']')) << false;
    QTest::newRow("at the limit") << QString(kJsonMaxDepth, QLatin1Char('[')) + QString(kJsonMaxDepth, QLatin1Char(']'))
                                  << true;
    // Object, array, object, array, object makes five levels, which must pass.
    QTest::newRow("reply depth of five")
        << QStringLiteral(R"({"data":[{"lectureResponses":[{"name":"t"}]}]})") << true;
}

void JsonUtilTest::readerDepth()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    bool readOk = !ok;
    // Only the flag is checked; the returned value is discarded.
    parseJson(text, readOk);
    QCOMPARE(readOk, ok);
}

void JsonUtilTest::writer_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("null") << QVariant() << QByteArray("null");
    QTest::newRow("true") << QVariant(true) << QByteArray("true");
    QTest::newRow("false") << QVariant(false) << QByteArray("false");
    QTest::newRow("int") << QVariant(-7) << QByteArray("-7");
    QTest::newRow("uint") << QVariant(7u) << QByteArray("7");
    // -9007199254740993 lies beyond 2^53 = 9007199254740992, where a double could not hold it, so
    // this checks that 64-bit integers are written digit for digit.
    QTest::newRow("qlonglong") << QVariant(qlonglong(-9007199254740993LL)) << QByteArray("-9007199254740993");
    QTest::newRow("qulonglong") << QVariant(qulonglong(18446744073709551615ULL))
                                << QByteArray("18446744073709551615");
    // Whole-number doubles keep a trailing .0, which by the reader rows above makes them read back
    // as Double rather than an integer type.
    QTest::newRow("double 2.0") << QVariant(2.0) << QByteArray("2.0");
    QTest::newRow("double -3.0") << QVariant(-3.0) << QByteArray("-3.0");
    QTest::newRow("double 0.1") << QVariant(0.1) << QByteArray("0.1");
    // 2500000 is written in exponent form with a decimal point.
    QTest::newRow("double 2500000") << QVariant(2500000.0) << QByteArray("2.5e+06");
    // NaN and infinity have no JSON form and are written as null.
    QTest::newRow("NaN is null") << QVariant(std::nan("")) << QByteArray("null");
    QTest::newRow("infinity is null") << QVariant(std::numeric_limits<double>::infinity()) << QByteArray("null");
    QTest::newRow("string escapes") << QVariant(QStringLiteral("a\nb\"c/d\\e\tf\rg\bh\fi"))
                                    << QByteArray(R"("a\nb\"c/d\\e\tf\rg\bh\fi")");
    QTest::newRow("other control characters") << QVariant(QString::fromUtf8("x\x01y\x1f"))
                                              << QByteArray(R"("x\u0001y\u001f")");
    QTest::newRow("non-ASCII as UTF-8") << QVariant(QStringLiteral("课程")) << QByteArray("\"课程\"");
    QTest::newRow("byte array as string") << QVariant(QByteArray("raw")) << QByteArray("\"raw\"");
    QTest::newRow("empty list") << QVariant(QVariantList()) << QByteArray("[]");
    QTest::newRow("empty map") << QVariant(QVariantMap()) << QByteArray("{}");
    QTest::newRow("string list") << QVariant(QStringList{QStringLiteral("a"), QStringLiteral("b")})
                                 << QByteArray(R"(["a","b"])");
    // QVariantMap iterates in key order, so b, listed first, still comes out after a; the nested
    // list and its null are written recursively.
    QTest::newRow("map in key order")
        << QVariant(QVariantMap{{QStringLiteral("b"), 1}, {QStringLiteral("a"), QVariantList{true, QVariant()}}})
        << QByteArray(R"({"a":[true,null],"b":1})");
    QTest::newRow("hash") << QVariant(QVariantHash{{QStringLiteral("k"), QStringLiteral("v")}})
                          << QByteArray(R"({"k":"v"})");
    // The expected bytes are built with Qt::TextDate instead of being written out, so this row
    // follows whatever text that format gives for the date.
    QTest::newRow("date") << QVariant(QDate(2024, 3, 5)) << QByteArray("\"" + QDate(2024, 3, 5).toString(Qt::TextDate).toUtf8() + "\"");
}

void JsonUtilTest::writer()
{
    QFETCH(QVariant, value);
    QFETCH(QByteArray, json);
    QCOMPARE(serializeJson(value), json);
}

void JsonUtilTest::writerFailure()
{
    // A single member with no JSON form, here a QRect, makes the whole result a null QByteArray
    // rather than partial output, in maps and lists alike.
    const QVariantMap map{{QStringLiteral("a"), 1}, {QStringLiteral("rect"), QRect(0, 0, 1, 1)}};
    QVERIFY(serializeJson(map).isNull());
    QVERIFY(serializeJson(QVariantList{1, QRect()}).isNull());
    // ok starts true so the check shows the call actually sets it to false.
    bool ok = true;
    QVERIFY(serializeJsonValue(QVariant(QRect()), ok).isNull());
    QVERIFY(!ok);
}

void JsonUtilTest::writerOutputIsValidJson_data()
{
    QTest::addColumn<QVariant>("value");
    QString allControls;
    // Codes 0 to 0x1F are the characters JSON requires to be escaped; quote, backslash and slash
    // are added after them.
    for (ushort c = 0; c < 0x20; ++c)
        allControls.append(QChar(c));
    QTest::newRow("every control character") << QVariant(allControls + QStringLiteral("\"\\/end"));
    QTest::newRow("non-finite in a list")
        << QVariant(QVariantList{std::nan(""), -std::numeric_limits<double>::infinity(), 1.5});
}

void JsonUtilTest::writerOutputIsValidJson()
{
    QFETCH(QVariant, value);
    const QByteArray text = serializeJson(value);
    QJsonParseError error;
    // Wrapping the text in brackets lets QJsonDocument accept a bare top-level string or number,
    // since it only parses an object or array at top level.
    QJsonDocument::fromJson("[" + text + "]", &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    // And our own reader gives the text back.
    bool ok = false;
    const QVariant back = parseJson(QString::fromUtf8(text), ok);
    QVERIFY(ok);
    // Only strings are compared after the round trip, because NaN and infinity come back as null
    // and cannot equal the original list.
    if (value.userType() == QMetaType::QString)
        QCOMPARE(back, value);
}

// Creates a QCoreApplication rather than a GUI application and runs every private slot as a test.
QTEST_GUILESS_MAIN(JsonUtilTest)
#include "test_jsonutil.moc"
