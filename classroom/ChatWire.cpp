/*
 * Defines the texts the chat carries besides conversation, and the rules for reading and building
 * them. Teacher commands are recognised by exact match or by prefix. JSON payloads after a prefix
 * are parsed field by field, with missing or wrongly typed fields left at their defaults. Emoji
 * tags have a wire form, built from a picture's base name, and an input form that keeps the full
 * path. The wire form decides the sender's length cap and is the only markup richChatHtml lets
 * through unescaped. The teacher marker, file-row text and sensitive-word list are plain string
 * helpers shared by senders and bubbles.
 */
#include "ChatWire.h"

#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

// Commands are compared case-sensitively. The first six are matched as whole texts by commandOf;
// the test start and the two work commands are matched as prefixes that JSON may follow.
const QString g_strCmdEnableMsg = QStringLiteral("#*#*enableMsg");
const QString g_strCmdDisableMsg = QStringLiteral("#*#*disableMsg");
const QString g_strCmdSpeakerEnableMsg = QStringLiteral("#*#*speakerEnableMsg");
const QString g_strCmdSpeakerDisableMsg = QStringLiteral("#*#*speakerDisableMsg");
const QString g_strCmdTestStart = QStringLiteral("#*#*st");
const QString g_strCmdTestEnd = QStringLiteral("#*#*et");
const QString g_strCmdKick = QStringLiteral("#*#*kick");
const QString g_strCmdWorkStart = QStringLiteral("#*#*smk");
const QString g_strCmdWorkEnd = QStringLiteral("#*#*emk");
const QString g_strTeacherMark = QStringLiteral("~t~t");

namespace ChatWire {

const QString kEmojiTagPrefix = QStringLiteral("<img width=\"16\" height=\"16\" src = \"file:./image/chat/");
const QString kEmojiTagSuffix = QStringLiteral(".png\"/>");
const QString kBarrageUnmute = QStringLiteral("!@#$%^&");
const QString kBarrageMute = QStringLiteral("!@#$%^");

namespace {

// The cap on the characters of a chat text, not counting the allowance made for emoji tags.
constexpr int kChatTextCap = 80;
// The name edit of a file bubble is 150 px wide, so elided names fit it on one line.
constexpr int kFileNameWidth = 150;

// Object JSON after a command prefix, cut by the prefix's length.
bool payloadObject(const QString& text, const QString& prefix, QJsonObject& object)
{
    // Invalid JSON, arrays and scalars after the prefix are all refused, and object is left
    // untouched then.
    if (!text.startsWith(prefix))
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(text.mid(prefix.size()).toUtf8());
    if (!document.isObject())
        return false;
    object = document.object();
    return true;
}

// A missing or non-string value gives an empty string.
QString stringValue(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

} // namespace

// Exact matches are checked before prefixes. Any text starting with "#*#*st", "#*#*smk" or
// "#*#*emk" counts as a command, even if nothing or invalid JSON follows.
Command commandOf(const QString& text)
{
    if (text == g_strCmdEnableMsg)
        return Command::EnableMsg;
    if (text == g_strCmdDisableMsg)
        return Command::DisableMsg;
    if (text == g_strCmdSpeakerEnableMsg)
        return Command::SpeakerEnableMsg;
    if (text == g_strCmdSpeakerDisableMsg)
        return Command::SpeakerDisableMsg;
    if (text == g_strCmdTestEnd)
        return Command::TestEnd;
    if (text == g_strCmdKick)
        return Command::Kick;
    if (text.startsWith(g_strCmdTestStart))
        return Command::TestStart;
    if (text.startsWith(g_strCmdWorkStart))
        return Command::WorkStart;
    if (text.startsWith(g_strCmdWorkEnd))
        return Command::WorkEnd;
    return Command::None;
}

// For example, "dir/emoji03.png" gives the tag named "emoji03"; "a.b.png" gives "a", because the
// cut is at the first dot.
QString emojiTag(const QString& picturePath)
{
    QString name = QFileInfo(picturePath).fileName();
    const int dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    return kEmojiTagPrefix + name + kEmojiTagSuffix;
}

// The number is padded to two digits: 3 gives "emoji03" and 12 gives "emoji12".
QString emojiTagForNumber(int number)
{
    return kEmojiTagPrefix + QStringLiteral("emoji%1").arg(number, 2, 10, QLatin1Char('0')) + kEmojiTagSuffix;
}

QString emojiPicturePath(int number)
{
    return QStringLiteral("./image/chat/emoji%1.png").arg(number, 2, 10, QLatin1Char('0'));
}

QString inputEmojiTag(const QString& picturePath)
{
    return QStringLiteral("<img width=\"16\" height=\"16\" src = \"file:%1\"/>").arg(picturePath);
}

QString inputEmojiTag(int number)
{
    return inputEmojiTag(emojiPicturePath(number));
}

int emojiTagCount(const QString& text)
{
    return text.count(kEmojiTagPrefix);
}

int chatTextLimit(const QString& text)
{
    // Each tag allows its prefix and suffix plus 7 more characters on top of the 80. With two tags
    // the cap is 80 plus twice that allowance.
    return kChatTextCap + emojiTagCount(text) * (kEmojiTagPrefix.size() + 7 + kEmojiTagSuffix.size());
}

QString capChatText(const QString& text)
{
    const int cap = chatTextLimit(text);
    if (text.size() <= cap)
        return text;
    // A tag split by the cut would reach receivers as broken markup: leave out
    // that one tag and keep everything before it.
    for (int start = text.indexOf(kEmojiTagPrefix); start >= 0 && start < cap;
         start = text.indexOf(kEmojiTagPrefix, start + kEmojiTagPrefix.size())) {
        const int suffix = text.indexOf(kEmojiTagSuffix, start + kEmojiTagPrefix.size());
        const int end = suffix < 0 ? text.size() : suffix + kEmojiTagSuffix.size();
        if (end > cap)
            return text.left(start);
    }
    return text.left(cap);
}

QString richChatHtml(const QString& text)
{
    // Picture names stay plain base names, so a tag can only name a file of the local folder.
    static const QRegularExpression tag(QRegularExpression::escape(kEmojiTagPrefix) + QStringLiteral("([^\"<>&/\\\\.]+)")
                                        + QRegularExpression::escape(kEmojiTagSuffix));
    QStringList paragraphs;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        QString html;
        int from = 0;
        QRegularExpressionMatchIterator it = tag.globalMatch(line);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            html += line.mid(from, match.capturedStart() - from).toHtmlEscaped();
            html += QStringLiteral("<img width=\"16\" height=\"16\" src=\"file:./image/chat/%1.png\"/>").arg(match.captured(1));
            from = match.capturedEnd();
        }
        html += line.mid(from).toHtmlEscaped();
        // pre-wrap keeps runs of spaces, and zero margins keep the lines evenly spaced. Empty text
        // still gives one empty paragraph.
        paragraphs << QStringLiteral("<p style=\"white-space:pre-wrap;margin:0px;\">%1</p>").arg(html);
    }
    return paragraphs.join(QString());
}

bool isReservedForTeacher(const QString& text)
{
    return commandOf(text) != Command::None || isTeacherText(text);
}

QStringList sensitiveWordList(const QString& fileText)
{
    QStringList words;
    for (const QString& line : fileText.split(QLatin1Char('\n'))) {
        const QString word = line.trimmed();
        // Lines are trimmed, so indented "#" lines are comments too; blank lines are skipped.
        if (!word.isEmpty() && !word.startsWith(QLatin1Char('#')))
            words << word;
    }
    return words;
}

bool containsSensitiveWord(const QStringList& words, const QString& text)
{
    // An empty list never matches. Words match anywhere inside the text, not only as whole words.
    for (const QString& word : words) {
        if (text.contains(word, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool isTeacherText(const QString& text)
{
    // The marker on its own is not teacher text, and shownText leaves it as it is.
    return text.size() > g_strTeacherMark.size() && text.startsWith(g_strTeacherMark);
}

QString shownText(const QString& text)
{
    return isTeacherText(text) ? text.mid(g_strTeacherMark.size()) : text;
}

QString fileSizeText(qint64 byteCount)
{
    // Integer division: 1536 bytes gives "1KB" and 1023 gives "1023B".
    if (byteCount >= 1024)
        return QString::number(byteCount / 1024) + QStringLiteral("KB");
    return QString::number(byteCount) + QStringLiteral("B");
}

QString receivedFileName(const QString& fileName)
{
    // With neither separator, the index is -1 and the whole name is kept; "C:\a\b.txt" gives
    // "b.txt".
    const int slash = qMax(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    return fileName.mid(slash + 1);
}

QFont chatFont()
{
    QFont font(QStringLiteral("Microsoft YaHei"));
    font.setPixelSize(16);
    return font;
}

QString fileRowText(const QString& fileName, qint64 byteCount)
{
    const QString elided = QFontMetrics(chatFont()).elidedText(fileName, Qt::ElideMiddle, kFileNameWidth);
    // The marker makes the row teacher text, so shownText removes it again. The newline separates
    // the name from the size line that initFileMsg greys.
    return g_strTeacherMark + elided + QLatin1Char('\n') + fileSizeText(byteCount);
}

bool parseQuizPayload(const QString& text, QuizPayload& payload)
{
    QJsonObject object;
    if (!payloadObject(text, g_strCmdTestStart, object))
        return false;
    // The key name is read as it stands. A value that is not a bool counts as false, and a
    // non-number select count as 0.
    const QJsonValue single = object.value(QStringLiteral("isSignalSelect"));
    payload.bSingleSelect = single.isBool() && single.toBool();
    const QJsonValue number = object.value(QStringLiteral("selectNum"));
    payload.nSelectNum = number.isDouble() ? number.toInt() : 0;
    payload.strIndex = stringValue(object, QStringLiteral("index"));
    payload.listAnswer.clear();
    const QJsonValue answers = object.value(QStringLiteral("answerArr"));
    if (answers.isArray()) {
        // Non-string answers become empty strings in place, so each answer keeps its position in
        // the list.
        for (const QJsonValue& answer : answers.toArray())
            payload.listAnswer << (answer.isString() ? answer.toString() : QString());
    }
    return true;
}

bool isQuizAnswerCorrect(const QStringList& chosen, const QStringList& answer)
{
    // Equality is exact and order-sensitive: ["B", "A"] does not match ["A", "B"].
    return chosen == answer;
}

bool parseWorkPayload(const QString& text, WorkPayload& payload)
{
    QJsonObject object;
    if (!payloadObject(text, g_strCmdWorkStart, object))
        return false;
    // Missing or non-string index and url fields become empty strings, and the call still returns
    // true.
    payload.strIndex = stringValue(object, QStringLiteral("index"));
    payload.strUrl = stringValue(object, QStringLiteral("url"));
    return true;
}

} // namespace ChatWire
