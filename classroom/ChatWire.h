#pragma once
// The texts the lesson chat carries besides conversation: emoji tags, the
// teacher marker, teacher commands and their payloads, barrage mute texts,
// and the locally built file-row text.

#include <QFont>
#include <QString>
#include <QStringList>

extern const QString g_strCmdEnableMsg;
extern const QString g_strCmdDisableMsg;
extern const QString g_strCmdSpeakerEnableMsg;
extern const QString g_strCmdSpeakerDisableMsg;
extern const QString g_strCmdTestStart;
extern const QString g_strCmdTestEnd;
extern const QString g_strCmdKick;
extern const QString g_strCmdWorkStart;
extern const QString g_strCmdWorkEnd;
extern const QString g_strTeacherMark;

namespace ChatWire {

extern const QString kEmojiTagPrefix; // 53 characters; receivers find tags by it
extern const QString kEmojiTagSuffix;
extern const QString kBarrageUnmute;
extern const QString kBarrageMute;

enum class Command {
    None, // ordinary chat
    EnableMsg,
    DisableMsg,
    SpeakerEnableMsg,
    SpeakerDisableMsg,
    TestStart,
    TestEnd,
    Kick,
    WorkStart,
    WorkEnd,
};

// Whole-text commands are matched exactly, prefix commands at the start; case-sensitive.
Command commandOf(const QString& text);

// The wire tag of a picture: its base name (no folder, nothing from the first ".").
QString emojiTag(const QString& picturePath);
// The wire tag of picker emoji n (1..15).
QString emojiTagForNumber(int number);
// The picture of picker emoji n (1..15).
QString emojiPicturePath(int number);
// The form an inserted emoji has inside the input, before it is normalised.
QString inputEmojiTag(const QString& picturePath);
QString inputEmojiTag(int number);
int emojiTagCount(const QString& text);
// The sender's cap: 80 characters plus 67 per emoji tag.
int chatTextLimit(const QString& text);

// The text cut once at the sender's cap of the whole text; when the cut falls
// inside a tag, that tag is left out whole.
QString capChatText(const QString& text);
// Shown as rich text: everything escaped, only well-formed emoji tags become
// pictures from the local "./image/chat/" folder; paragraphs at "\n".
QString richChatHtml(const QString& text);
// The student's own text that receivers would take as a command or a teacher text.
bool isReservedForTeacher(const QString& text);
// Word list: one word per line, "#" lines are comments; matching ignores letter case.
QStringList sensitiveWordList(const QString& fileText);
bool containsSensitiveWord(const QStringList& words, const QString& text);

// Teacher text: longer than the marker and beginning with it.
bool isTeacherText(const QString& text);
// The text a bubble shows: the marker cut off from teacher texts.
QString shownText(const QString& text);

// The chat's text font: "Microsoft YaHei" 16 px.
QFont chatFont();
// "~t~t" + name elided to 150 px in the chat font + "\n" + size.
QString fileRowText(const QString& fileName, qint64 byteCount);
QString fileSizeText(qint64 byteCount);
// A received file's name without any folder part ("/" or "\\").
QString receivedFileName(const QString& fileName);

struct QuizPayload
{
    bool bSingleSelect = false;
    int nSelectNum = 0;
    QString strIndex;
    QStringList listAnswer;
};

// "#*#*st" + JSON object; false when what follows the prefix is not a JSON object.
bool parseQuizPayload(const QString& text, QuizPayload& payload);
// Chosen letters in A, B, C order against the payload's answer list.
bool isQuizAnswerCorrect(const QStringList& chosen, const QStringList& answer);

struct WorkPayload
{
    QString strIndex;
    QString strUrl;
};

// "#*#*smk" + JSON object; false when what follows the prefix is not a JSON object.
bool parseWorkPayload(const QString& text, WorkPayload& payload);

} // namespace ChatWire
