// The chat wire conventions: commands, teacher texts, emoji tags, payloads, file rows.

#include <QtTest>

#include "ChatWire.h"

using namespace ChatWire;

// Registers the Command enum with Qt's metatype system, so that addColumn<Command> and QFETCH can
// carry it through the data table.
Q_DECLARE_METATYPE(ChatWire::Command)

class TestChatWire : public QObject
{
    Q_OBJECT
private slots:
    // A command counts only when the text starts exactly with "#*#*" and the name matches case for
    // case. enableMsg, disableMsg, the speaker pair, kick and et must make up the whole text. st,
    // smk and emk only need to start it, so a JSON payload or trailing words still count.
    void commands_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Command>("command");
        QTest::newRow("unmute") << "#*#*enableMsg" << Command::EnableMsg;
        QTest::newRow("mute") << "#*#*disableMsg" << Command::DisableMsg;
        QTest::newRow("speaker unmute") << "#*#*speakerEnableMsg" << Command::SpeakerEnableMsg;
        QTest::newRow("speaker mute") << "#*#*speakerDisableMsg" << Command::SpeakerDisableMsg;
        QTest::newRow("kick") << "#*#*kick" << Command::Kick;
        // A leading blank, the teacher marker in front, or extra words after a whole-text command
        // each turn a real command into None.
        QTest::newRow("kick with a leading blank") << " #*#*kick" << Command::None;
        QTest::newRow("kick behind the teacher marker") << "~t~t#*#*kick" << Command::None;
        QTest::newRow("kick with more text") << "#*#*kick now" << Command::None;
        QTest::newRow("mute in another case") << "#*#*DisableMsg" << Command::None;
        QTest::newRow("quiz start with payload") << "#*#*st{\"index\":\"1\"}" << Command::TestStart;
        QTest::newRow("quiz end") << "#*#*et" << Command::TestEnd;
        // "#*#*et1" is None while "#*#*st{...}" is TestStart: the quiz end must be the whole text,
        // and the quiz start is only a prefix.
        QTest::newRow("quiz end with more") << "#*#*et1" << Command::None;
        QTest::newRow("work start") << "#*#*smk{}" << Command::WorkStart;
        QTest::newRow("work end with trailing text") << "#*#*emk whatever" << Command::WorkEnd;
        QTest::newRow("chat") << "hello" << Command::None;
    }
    void commands()
    {
        QFETCH(QString, text);
        QFETCH(Command, command);
        // Each row's text goes through commandOf and must give exactly the Command listed for it.
        QCOMPARE(commandOf(text), command);
    }

    // A text is teacher text only when it begins with "~t~t" and has something after it. shownText
    // strips the marker only in that case, so a bare marker or a marker in the middle stays
    // visible as typed.
    void teacherText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("teacher");
        QTest::addColumn<QString>("shown");
        QTest::newRow("marked") << "~t~tHello" << true << "Hello";
        QTest::newRow("marker alone") << "~t~t" << false << "~t~t";
        QTest::newRow("marker inside") << "a~t~tb" << false << "a~t~tb";
        QTest::newRow("plain") << "hi" << false << "hi";
    }
    void teacherText()
    {
        QFETCH(QString, text);
        QFETCH(bool, teacher);
        QFETCH(QString, shown);
        QCOMPARE(isTeacherText(text), teacher);
        QCOMPARE(shownText(text), shown);
    }

    void emojiTags()
    {
        // The number is padded to two digits, so 7 becomes the picture "emoji07". The tag is the
        // 53-character prefix, those 7 characters and the 7-character suffix `.png"/>`: 53 + 7 + 7
        // = 67.
        const QString tag = emojiTagForNumber(7);
        QCOMPARE(tag, QStringLiteral("<img width=\"16\" height=\"16\" src = \"file:./image/chat/emoji07.png\"/>"));
        QCOMPARE(tag.size(), 67);
        QCOMPARE(kEmojiTagPrefix.size(), 53);
        // Rebuilding from a path keeps only the base name "emoji07", so the result equals the
        // numbered tag.
        QCOMPARE(emojiTag(QStringLiteral("./image/chat/emoji07.png")), tag);
        // Any picture keeps only its base name: no folder, nothing from the first dot.
        QCOMPARE(emojiTag(QStringLiteral("/tmp/pics/cat.big.gif")), kEmojiTagPrefix + "cat" + kEmojiTagSuffix);
        // inputEmojiTag(12) must yield the same markup that emojiTagForNumber builds, here for
        // emoji12.
        QCOMPARE(inputEmojiTag(12),
                 QStringLiteral("<img width=\"16\" height=\"16\" src = \"file:./image/chat/emoji12.png\"/>"));
        // There are two complete tags around plain letters. The limit grants 80 visible characters
        // plus 67 per tag: 80 + 2 * 67 = 214.
        const QString text = "a" + tag + "b" + emojiTagForNumber(15);
        QCOMPARE(emojiTagCount(text), 2);
        QCOMPARE(chatTextLimit(text), 80 + 2 * 67);
        // Tags are matched case for case, so a tag written with "IMG" is not counted at all.
        QCOMPARE(emojiTagCount(QString(tag).replace("img", "IMG")), 0);
    }

    // The cap of the whole text is 80 + 67 per tag; one cut, and a tag it splits is left out alone.
    void capChatText_data()
    {
        // Rows give the input text and the exact text left after capping.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("capped");
        const QString a = QStringLiteral("a");
        const QString tag1 = emojiTagForNumber(1);
        const QString tag7 = emojiTagForNumber(7);
        QTest::newRow("no tags, short") << "hello" << "hello";
        // With no tags the cap is 80, so exactly 80 letters pass unchanged.
        QTest::newRow("no tags, exactly 80") << a.repeated(80) << a.repeated(80);
        QTest::newRow("no tags, 100 cut to 80") << a.repeated(100) << a.repeated(80);
        // One tag raises the cap to 147. The tag takes 67 of it, which leaves room for 80 of the
        // 100 letters.
        QTest::newRow("tag before the cut") << tag1 + a.repeated(100) << tag1 + a.repeated(80);
        QTest::newRow("two tags before the cut") << tag1 + tag7 + a.repeated(150) << tag1 + tag7 + a.repeated(80);
        // The 80 letters plus the 67-character tag come to exactly 147, so nothing is cut.
        QTest::newRow("tag ends at the cut") << a.repeated(80) + tag7 << a.repeated(80) + tag7;
        // The cut at 147 falls right where the tag begins, so the tag is dropped whole and the
        // letters stay.
        QTest::newRow("tag starts at the cut") << a.repeated(147) + tag7 << a.repeated(147);
        QTest::newRow("tag after the cut") << a.repeated(200) + tag7 << a.repeated(147);
        // Two tags give a cap of 214. The first tag ends at 167 and the second runs from 167 to
        // 234. The cut at 214 lands inside the second tag, so only that tag goes.
        QTest::newRow("cut inside the second of two tags") << a.repeated(100) + tag1 + tag7 << a.repeated(100) + tag1;
        QTest::newRow("cut inside the only tag") << a.repeated(100) + tag7 << a.repeated(100);
        // The tag starts at 120, so the cut at 147 lands 27 characters into its 53-character
        // prefix. The whole tag and the "b" after it are dropped.
        QTest::newRow("cut inside the prefix") << a.repeated(120) + tag7 + "b" << a.repeated(120);
        QTest::newRow("cut inside the picture name")
            << a.repeated(90) + tag7 + QStringLiteral("b").repeated(10) << a.repeated(90);
        QTest::newRow("cut inside the suffix")
            << a.repeated(82) + tag7 + QStringLiteral("b").repeated(10) << a.repeated(82);
        // All 100 letters survive, more than the plain 80 cap allows. So the unfinished prefix
        // still raises the cap, the cut falls inside it, and the fragment is removed.
        QTest::newRow("tag without its end") << a.repeated(100) + kEmojiTagPrefix + "emoji0" << a.repeated(100);
    }
    void capChatText()
    {
        QFETCH(QString, text);
        QFETCH(QString, capped);
        QCOMPARE(ChatWire::capChatText(text), capped);
    }

    // Sizes under 1024 bytes print as bytes with "B". Anything larger prints as whole kilobytes,
    // rounded down, with "KB" and never a bigger unit: 2047 gives 1KB, and 5 GiB gives 5242880KB.
    void fileSize_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0B";
        QTest::newRow("under a kilobyte") << qint64(1023) << "1023B";
        QTest::newRow("one kilobyte") << qint64(1024) << "1KB";
        QTest::newRow("rounded down") << qint64(2047) << "1KB";
        // The first factor is qint64, so the product of about 5.4 billion is computed in 64 bits
        // rather than overflowing int.
        QTest::newRow("large") << qint64(5) * 1024 * 1024 * 1024 << "5242880KB";
    }
    void fileSize()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(fileSizeText(bytes), text);
    }

    // A file row is the teacher marker, the name, a newline and the size text. This is why a file
    // row is recognised as teacher text.
    void fileRow()
    {
        const QString shortRow = fileRowText(QStringLiteral("a.txt"), 2048);
        QCOMPARE(shortRow, QStringLiteral("~t~ta.txt\n2KB"));
        QVERIFY(isTeacherText(shortRow));
        // The 83-character name is shortened with a horizontal ellipsis (U+2026), enough that the
        // whole row, marker and size included, is still shorter than the name alone.
        const QString longName = QString(80, QLatin1Char('x')) + QStringLiteral(".py");
        const QString longRow = fileRowText(longName, 10);
        QVERIFY(longRow.startsWith(g_strTeacherMark));
        QVERIFY(longRow.endsWith(QStringLiteral("\n10B")));
        QVERIFY(longRow.contains(QChar(0x2026)));
        QVERIFY(longRow.size() < longName.size());
    }

    // The payload is the JSON object after "#*#*st". A field of the wrong type falls back to its
    // default instead of failing the parse: a string flag reads false, "2" reads 0, a numeric
    // index reads empty, and a number inside answerArr becomes an empty string.
    void quizPayload_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<bool>("single");
        QTest::addColumn<int>("selectNum");
        QTest::addColumn<QString>("index");
        QTest::addColumn<QStringList>("answers");
        QTest::newRow("full") << "#*#*st{\"isSignalSelect\":true,\"selectNum\":2,\"index\":\"3\",\"answerArr\":[\"A\"]}" << true
                              << true << 2 << "3" << QStringList{"A"};
        QTest::newRow("index as a number reads empty")
            << "#*#*st{\"index\":3,\"answerArr\":[\"A\",\"C\"]}" << true << false << 0 << "" << QStringList{"A", "C"};
        QTest::newRow("wrong types") << "#*#*st{\"isSignalSelect\":\"yes\",\"selectNum\":\"2\",\"answerArr\":[1,\"B\"]}"
                                     << true << false << 0 << "" << QStringList{"", "B"};
        // The prefix is removed by its length rather than matched, so "x{...}" remains and fails
        // to parse as JSON.
        QTest::newRow("prefix cut by its length") << "#*#*stx{\"index\":\"1\"}" << false << false << 0 << ""
                                                  << QStringList{};
        // A JSON array is rejected; only a top-level object is accepted.
        QTest::newRow("array, not object") << "#*#*st[\"A\"]" << false << false << 0 << "" << QStringList{};
        QTest::newRow("nothing after the prefix") << "#*#*st" << false << false << 0 << "" << QStringList{};
    }
    void quizPayload()
    {
        QFETCH(QString, text);
        QFETCH(bool, parsed);
        QFETCH(bool, single);
        QFETCH(int, selectNum);
        QFETCH(QString, index);
        QFETCH(QStringList, answers);
        QuizPayload payload;
        QCOMPARE(parseQuizPayload(text, payload), parsed);
        // After a failed parse the test says nothing about the payload's fields.
        if (!parsed)
            return;
        QCOMPARE(payload.bSingleSelect, single);
        QCOMPARE(payload.nSelectNum, selectNum);
        QCOMPARE(payload.strIndex, index);
        QCOMPARE(payload.listAnswer, answers);
    }

    // The chosen list must equal the answer list exactly, order included. So {"A","C"} against
    // {"C","A"} is wrong, and two empty lists count as correct.
    void quizAnswer_data()
    {
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QStringList>("answer");
        QTest::addColumn<bool>("correct");
        QTest::newRow("same") << QStringList{"A", "C"} << QStringList{"A", "C"} << true;
        QTest::newRow("one missing") << QStringList{"A"} << QStringList{"A", "C"} << false;
        QTest::newRow("one too many") << QStringList{"A", "B", "C"} << QStringList{"A", "C"} << false;
        QTest::newRow("answer out of order") << QStringList{"A", "C"} << QStringList{"C", "A"} << false;
        QTest::newRow("nothing chosen, empty answer") << QStringList{} << QStringList{} << true;
    }
    void quizAnswer()
    {
        QFETCH(QStringList, chosen);
        QFETCH(QStringList, answer);
        QFETCH(bool, correct);
        QCOMPARE(isQuizAnswerCorrect(chosen, answer), correct);
    }

    void workPayload()
    {
        WorkPayload payload;
        QVERIFY(parseWorkPayload("#*#*smk{\"index\":\"9\",\"url\":\"https://127.0.0.1/w\"}", payload));
        QCOMPARE(payload.strIndex, QStringLiteral("9"));
        QCOMPARE(payload.strUrl, QStringLiteral("https://127.0.0.1/w"));
        // The same payload object is reused. The missing index reads empty rather than keeping the
        // earlier "9", so each parse rewrites the index.
        QVERIFY(parseWorkPayload("#*#*smk{\"url\":\"u\"}", payload));
        QVERIFY(payload.strIndex.isEmpty());
        QVERIFY(!parseWorkPayload(QStringLiteral("#*#*smk"), payload));
        // A quiz-start text is not accepted as a work payload.
        QVERIFY(!parseWorkPayload(QStringLiteral("#*#*st{}"), payload));
    }
};

QTEST_MAIN(TestChatWire)
#include "test_chatwire.moc"
