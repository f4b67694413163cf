#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

// The program's own JSON reader and writer, to and from QVariant trees.
// Lenient on input; failures are reported through the bool flag, never thrown.

enum JsonToken {
    NoToken = 0,
    ObjectBegin = 1,
    ObjectEnd = 2,
    ArrayBegin = 3,
    ArrayEnd = 4,
    NameSeparator = 5,
    ValueSeparator = 6,
    StringStart = 7,
    NumberStart = 8,
    LiteralTrue = 9,
    LiteralFalse = 10,
    LiteralNull = 11
};

// Deepest nesting of objects and arrays the reader follows; deeper text fails
// instead of exhausting the stack.
constexpr int kJsonMaxDepth = 512;

QVariant parseJson(const QString& text, bool& ok);
QByteArray serializeJson(const QVariant& value);
QByteArray serializeJsonValue(const QVariant& value, bool& ok);

// Inner steps, exposed for the tests.
void jsonSkipSpace(const QString& text, int& index);
int jsonNextToken(const QString& text, int& index);
QVariant jsonReadValue(const QString& text, int& index, bool& ok, int depth = 0);
QVariant jsonReadObject(const QString& text, int& index, bool& ok, int depth = 0);
QVariant jsonReadArray(const QString& text, int& index, bool& ok, int depth = 0);
QVariant jsonReadString(const QString& text, int& index, bool& ok);
QVariant jsonReadNumber(const QString& text, int& index, bool& ok);
QString jsonQuote(const QString& text);
QByteArray jsonWriteMap(const QVariantMap& map, bool& ok);
QByteArray jsonWriteHash(const QVariantHash& hash, bool& ok);
QByteArray jsonJoin(const QList<QByteArray>& parts, const QByteArray& separator);
