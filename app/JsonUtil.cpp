/*
 * Reads JSON text into QVariant trees and writes QVariant trees back out as compact JSON bytes.
 * Reading is recursive descent over one shared index: parseJson starts at 0, jsonReadValue peeks
 * the next token and passes control to the object, array, string or number reader, and each reader
 * advances the index past what it consumed. Failure is reported by clearing the shared ok flag and
 * returning an empty value, which each enclosing reader passes up at once. Writing runs the other
 * way: serializeJsonValue chooses a form by the value's type and recurses through the object and
 * array writers, quoting keys and strings with jsonQuote.
 */
#include "JsonUtil.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <cmath>

namespace {

// Only the four JSON whitespace characters count; a no-break or other Unicode space ends the skip
// and then fails as an unknown token.
inline bool isJsonSpace(ushort c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Accepts these characters in any order, so the reader takes a run such as "1-2" whole and leaves
// the checking to the conversions.
inline bool isNumberChar(ushort c)
{
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

// Checks the remaining length first, so a truncated literal such as "tru" at the end of text fails
// without reading past it.
inline bool matchLiteral(const QChar* data, int remaining, const char* word, int length)
{
    if (remaining < length)
        return false;
    for (int i = 0; i < length; ++i) {
        if (data[i].unicode() != static_cast<ushort>(word[i]))
            return false;
    }
    return true;
}

inline int hexDigit(ushort c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

void jsonSkipSpace(const QString& text, int& index)
{
    const QChar* data = text.constData();
    const int length = text.size();
    while (index < length && isJsonSpace(data[index].unicode()))
        ++index;
}

// Consumes one punctuation character and reports its kind; for a string this leaves index just
// past the opening quote, which is why callers peek with a copy of the index. Only '-' or a digit
// starts a number, so "+1" and ".5" are no tokens.
int jsonNextToken(const QString& text, int& index)
{
    jsonSkipSpace(text, index);
    const int length = text.size();
    if (index >= length)
        return NoToken;

    const QChar* data = text.constData();
    // A character outside Latin-1 becomes 0 here and falls through to the literal checks, which
    // fail.
    const char c = data[index].toLatin1();
    ++index;
    switch (c) {
    case '"':
        return StringStart;
    case ',':
        return ValueSeparator;
    case ':':
        return NameSeparator;
    case '[':
        return ArrayBegin;
    case ']':
        return ArrayEnd;
    case '{':
        return ObjectBegin;
    case '}':
        return ObjectEnd;
    case '-':
        return NumberStart;
    default:
        if (c >= '0' && c <= '9')
            return NumberStart;
        break;
    }

    // Stepping back lets the literal match from its first letter and leaves index on the unknown
    // character when nothing matches.
    --index;
    const int remaining = length - index;
    if (matchLiteral(data + index, remaining, "true", 4)) {
        index += 4;
        return LiteralTrue;
    }
    if (matchLiteral(data + index, remaining, "false", 5)) {
        index += 5;
        return LiteralFalse;
    }
    if (matchLiteral(data + index, remaining, "null", 4)) {
        index += 4;
        return LiteralNull;
    }
    return NoToken;
}

// ok starts true and only the readers clear it. Text after the first complete value is not
// examined, so "1 2" gives 1 with ok still true.
QVariant parseJson(const QString& text, bool& ok)
{
    ok = true;
    // A null string gives an invalid QVariant with ok true; an empty but non-null one has no token
    // and sets ok false.
    if (text.isNull())
        return QVariant();
    int index = 0;
    return jsonReadValue(text, index, ok, 0);
}

// Peeks with a copy of index: containers, strings and numbers start from the untouched index
// because their readers consume their own first token, while literals adopt the advanced copy.
// depth grows by one per object or array entered.
QVariant jsonReadValue(const QString& text, int& index, bool& ok, int depth)
{
    int lookAhead = index;
    const int token = jsonNextToken(text, lookAhead);
    switch (token) {
    case ObjectBegin:
        return jsonReadObject(text, index, ok, depth + 1);
    case ArrayBegin:
        return jsonReadArray(text, index, ok, depth + 1);
    case StringStart:
        return jsonReadString(text, index, ok);
    case NumberStart:
        return jsonReadNumber(text, index, ok);
    case LiteralTrue:
        index = lookAhead;
        return QVariant(true);
    case LiteralFalse:
        index = lookAhead;
        return QVariant(false);
    case LiteralNull:
        index = lookAhead;
        return QVariant();
    default:
        ok = false;
        return QVariant();
    }
}

QVariant jsonReadObject(const QString& text, int& index, bool& ok, int depth)
{
    QVariantMap map;
    // Checked before the opening brace is read; starting from parseJson, the 512th nested
    // container is accepted and the 513th fails.
    if (depth > kJsonMaxDepth) {
        ok = false;
        return map;
    }
    jsonNextToken(text, index); // "{"

    for (;;) {
        int lookAhead = index;
        const int token = jsonNextToken(text, lookAhead);
        if (token == NoToken) {
            ok = false;
            return QVariantMap();
        }
        // Commas are skipped wherever they appear, so {,"a":1,,} and a trailing comma are
        // accepted.
        if (token == ValueSeparator) {
            index = lookAhead;
            continue;
        }
        if (token == ObjectEnd) {
            index = lookAhead;
            return map;
        }
        // Any other token is taken as a name; jsonReadString skips its first character without
        // checking that it is a quote.
        const QString name = jsonReadString(text, index, ok).toString();
        if (!ok)
            return QVariantMap();
        if (jsonNextToken(text, index) != NameSeparator) {
            ok = false;
            return QVariantMap();
        }
        QVariant value = jsonReadValue(text, index, ok, depth);
        if (!ok)
            return QVariantMap();
        // A repeated name keeps the last value, since QVariantMap::insert replaces.
        map.insert(name, value);
    }
}

QVariant jsonReadArray(const QString& text, int& index, bool& ok, int depth)
{
    QVariantList list;
    if (depth > kJsonMaxDepth) {
        ok = false;
        return list;
    }
    jsonNextToken(text, index); // "["

    for (;;) {
        int lookAhead = index;
        const int token = jsonNextToken(text, lookAhead);
        if (token == NoToken) {
            ok = false;
            return QVariantList();
        }
        // Commas are skipped the same loose way as in objects, so [1,,2] gives two elements.
        if (token == ValueSeparator) {
            index = lookAhead;
            continue;
        }
        if (token == ArrayEnd) {
            index = lookAhead;
            return list;
        }
        QVariant value = jsonReadValue(text, index, ok, depth);
        if (!ok)
            return QVariantList();
        list.append(value);
    }
}

QVariant jsonReadString(const QString& text, int& index, bool& ok)
{
    jsonSkipSpace(text, index);
    ++index; // the opening quote, unchecked

    const QChar* data = text.constData();
    const int length = text.size();
    QString out;
    while (index < length) {
        // Copy runs of plain characters at once.
        const int runStart = index;
        // Stops at a quote or backslash, so plain text is appended in one call per run.
        while (index < length) {
            const ushort u = data[index].unicode();
            if (u == '"' || u == '\\')
                break;
            ++index;
        }
        if (index > runStart)
            out.append(data + runStart, index - runStart);
        if (index >= length)
            break;

        const ushort c = data[index].unicode();
        ++index;
        if (c == '"')
            return QVariant(out);

        // backslash
        if (index >= length)
            break;
        const ushort e = data[index].unicode();
        ++index;
        switch (e) {
        case '"':
            out.append(QLatin1Char('"'));
            break;
        case '\\':
            out.append(QLatin1Char('\\'));
            break;
        case '/':
            out.append(QLatin1Char('/'));
            break;
        case 'b':
            out.append(QChar(0x08));
            break;
        case 'f':
            out.append(QChar(0x0c));
            break;
        case 'n':
            out.append(QChar(0x0a));
            break;
        case 'r':
            out.append(QChar(0x0d));
            break;
        case 't':
            out.append(QChar(0x09));
            break;
        case 'u': {
            // Fewer than four characters after the u fail the whole string.
            if (length - index < 4) {
                ok = false;
                return QVariant();
            }
            // Four hex digits are the rule; anything else is read the way
            // QString::toInt(base 16) reads it ("0x41", "+041", " 41 "), and
            // text it refuses gives 0.
            int code = 0;
            // The loop stops at the first non-hex character by setting code to -1; "00e9" gives
            // 0xe9 in four steps.
            for (int i = 0; i < 4 && code >= 0; ++i) {
                const int digit = hexDigit(data[index + i].unicode());
                code = digit < 0 ? -1 : code * 16 + digit;
            }
            if (code < 0) {
                bool hex = false;
                code = QString(data + index, 4).toInt(&hex, 16);
                if (!hex)
                    code = 0;
            }
            // Each escape gives one UTF-16 unit, so a surrogate pair written as two escapes joins
            // into one character in the QString.
            out.append(QChar(static_cast<ushort>(code)));
            // The four characters are consumed however many of them the fallback read.
            index += 4;
            break;
        }
        default:
            break; // unknown escape: both characters dropped
        }
    }
    ok = false;
    return QVariant();
}

// Never clears ok: any run of number characters yields a value, and a run no conversion accepts
// comes back as a string, as "1-2" does.
QVariant jsonReadNumber(const QString& text, int& index, bool& /*ok*/)
{
    jsonSkipSpace(text, index);
    const QChar* data = text.constData();
    const int length = text.size();
    const int start = index;
    bool hasPoint = false;
    while (index < length && isNumberChar(data[index].unicode())) {
        if (data[index].unicode() == '.')
            hasPoint = true;
        ++index;
    }
    const int length2 = index - start;

    // Short plain integers (most ids and counts) without a conversion call.
    if (!hasPoint && length2 > 0 && length2 <= 9) {
        const bool negative = data[start].unicode() == '-';
        int pos = negative ? start + 1 : start;
        if (pos < index) {
            int value = 0;
            for (; pos < index; ++pos) {
                const ushort c = data[pos].unicode();
                if (c < '0' || c > '9')
                    break;
                value = value * 10 + (c - '0');
            }
            if (pos == index)
                return negative ? QVariant(-value) : QVariant(uint(value));
        }
    }

    const QStringRef number(&text, start, length2);

    if (hasPoint)
        return QVariant(number.toDouble());

    bool converted = false;
    // Negative values widen from int to qlonglong: "-3000000000" fails toInt and comes back as
    // qlonglong.
    if (number.startsWith(QLatin1Char('-'))) {
        const int asInt = number.toInt(&converted, 10);
        if (converted)
            return QVariant(asInt);
        const qlonglong asLong = number.toLongLong(&converted, 10);
        if (converted)
            return QVariant(asLong);
        return QVariant(number.toString());
    }
    // Positive values widen from uint to qulonglong: "5000000000" becomes a qulonglong, and a run
    // past 64 bits stays a string.
    const uint asUInt = number.toUInt(&converted, 10);
    if (converted)
        return QVariant(asUInt);
    const qulonglong asULong = number.toULongLong(&converted, 10);
    if (converted)
        return QVariant(asULong);
    return QVariant(number.toString());
}

// Non-ASCII characters pass through unescaped; callers turn the result into UTF-8.
QString jsonQuote(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out.append(QLatin1Char('"'));
    for (const QChar ch : text) {
        const ushort u = ch.unicode();
        switch (u) {
        case '\\':
            out.append(QLatin1String("\\\\"));
            break;
        case '"':
            out.append(QLatin1String("\\\""));
            break;
        case 0x08:
            out.append(QLatin1String("\\b"));
            break;
        case 0x0c:
            out.append(QLatin1String("\\f"));
            break;
        case 0x0a:
            out.append(QLatin1String("\\n"));
            break;
        case 0x0d:
            out.append(QLatin1String("\\r"));
            break;
        case 0x09:
            out.append(QLatin1String("\\t"));
            break;
        default:
            // Any other control character left raw would make the text invalid JSON.
            if (u < 0x20)
                out.append(QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0')));
            else
                out.append(ch);
            break;
        }
    }
    out.append(QLatin1Char('"'));
    return out;
}

// The separator goes only between parts, so one part comes back unchanged and no parts give an
// empty array.
QByteArray jsonJoin(const QList<QByteArray>& parts, const QByteArray& separator)
{
    QByteArray out;
    for (const QByteArray& part : parts) {
        if (!out.isEmpty())
            out.append(separator);
        out.append(part);
    }
    return out;
}

namespace {

// Serves both QVariantMap, whose iteration is in key order, and QVariantHash, whose order is
// arbitrary. ok is only ever cleared here, so it must arrive true; the first member that can't be
// written stops the loop and the whole object comes back empty.
template <typename Container>
QByteArray writeObject(const Container& container, bool& ok)
{
    QList<QByteArray> members;
    for (auto it = container.constBegin(); it != container.constEnd(); ++it) {
        bool memberOk = true;
        const QByteArray value = serializeJsonValue(it.value(), memberOk);
        if (!memberOk) {
            ok = false;
            break;
        }
        members.append(jsonQuote(it.key()).toUtf8() + ':' + value);
    }
    if (!ok)
        return QByteArray();
    return "{" + jsonJoin(members, ",") + "}";
}

QByteArray writeArray(const QVariantList& list, bool& ok)
{
    QList<QByteArray> elements;
    for (const QVariant& element : list) {
        bool elementOk = true;
        const QByteArray text = serializeJsonValue(element, elementOk);
        if (!elementOk) {
            ok = false;
            break;
        }
        elements.append(text);
    }
    if (!ok)
        return QByteArray();
    if (elements.isEmpty())
        return QByteArrayLiteral("[]");
    return "[" + jsonJoin(elements, ",") + "]";
}

} // namespace

QByteArray jsonWriteMap(const QVariantMap& map, bool& ok)
{
    return writeObject(map, ok);
}

QByteArray jsonWriteHash(const QVariantHash& hash, bool& ok)
{
    return writeObject(hash, ok);
}

// The order of the tests matters: strings, doubles and bools are caught before
// canConvert<qlonglong>, which accepts them too and would write true as 1 and a double as a whole
// number; ULongLong comes first so values above the signed range keep their digits.
QByteArray serializeJsonValue(const QVariant& value, bool& ok)
{
    ok = true;
    QByteArray out;
    const int type = value.userType();

    if (!value.isValid()) {
        out = QByteArrayLiteral("null");
    } else if (type == QMetaType::QVariantList || type == QMetaType::QStringList) {
        out = writeArray(value.toList(), ok);
    } else if (type == QMetaType::QVariantHash) {
        out = jsonWriteHash(value.toHash(), ok);
    } else if (type == QMetaType::QVariantMap) {
        out = jsonWriteMap(value.toMap(), ok);
    } else if (type == QMetaType::QString || type == QMetaType::QByteArray) {
        out = jsonQuote(value.toString()).toUtf8();
    } else if (type == QMetaType::Double) {
        const double d = value.toDouble(&ok);
        if (ok) {
            if (!std::isfinite(d)) {
                // JSON has no spelling for NaN or infinity.
                out = QByteArrayLiteral("null");
            } else {
                // 'g' keeps six significant digits: 2.0 prints "2" and gains ".0", while 1e20
                // prints "1e+20" and is left alone.
                out = QByteArray::number(d, 'g', 6);
                if (!out.contains('.') && !out.contains('e'))
                    out.append(".0");
            }
        }
    } else if (type == QMetaType::Bool) {
        out = value.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
    } else if (type == QMetaType::ULongLong) {
        out = QByteArray::number(value.toULongLong());
    } else if (value.canConvert<qlonglong>()) {
        out = QByteArray::number(value.toLongLong());
    } else if (value.canConvert<long>()) {
        out = QByteArray::number(static_cast<qlonglong>(value.value<long>()));
    } else if (type == QMetaType::QDateTime) {
        out = jsonQuote(value.toDateTime().toString(Qt::TextDate)).toUtf8();
    } else if (type == QMetaType::QDate) {
        out = jsonQuote(value.toDate().toString(Qt::TextDate)).toUtf8();
    } else if (value.canConvert<QString>()) {
        out = jsonQuote(value.toString()).toUtf8();
    } else {
        // A type with no conversion sets ok false and the result is empty, which fails every
        // enclosing array or object.
        ok = false;
    }

    if (!ok)
        return QByteArray();
    return out;
}

// Drops the flag, so a failure shows only as an empty result.
QByteArray serializeJson(const QVariant& value)
{
    bool ok = true;
    return serializeJsonValue(value, ok);
}
