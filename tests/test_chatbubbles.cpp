// Chat bubbles: sizes, teacher names, peers' text shown escaped with only
// emoji tags as pictures, which links open, the received-files folder.

#include <QDesktopServices>
#include <QLabel>
#include <QTextBlock>
#include <QTextFragment>
#include <QtTest>

#include "ChatItemTextEdit.h"
#include "ChatMessageBoxItem.h"
#include "ChatWire.h"
#include "TestMain.h"

namespace {

// Walks every block and every fragment inside it, counting the fragments whose character format is
// an image format, so each emoji shown as a picture is counted. An empty document still has one
// valid block with no fragments and gives 0.
int imageCount(const QTextDocument* document)
{
    int count = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            count += it.fragment().charFormat().isImageFormat() ? 1 : 0;
    }
    return count;
}

} // namespace

// QtTest runs initTestCase once, then init before each test function, with each _data slot feeding
// its rows to the test of the same name. Clicks on links never launch anything, because every URL
// handed to QDesktopServices comes back to slot_urlOpened.
class TestChatBubbles : public QObject
{
    Q_OBJECT

public slots:
    // Kept public because setUrlHandler calls it by name. It appends each URL that would have been
    // opened, so a test can check which link was opened, or that none was.
    void slot_urlOpened(const QUrl& url) { m_listOpened << url; }

private slots:
    void initTestCase()
    {
        // Registering all five schemes means a rejected link would still be recorded if it were
        // opened, so an empty m_listOpened proves the click opened nothing.
        for (const char* scheme : {"http", "https", "file", "javascript", "smb"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "slot_urlOpened");
        // A fixed received-files folder, so the URL the file bubble opens can be compared exactly.
        kezApp::self()->m_strImRecvFileDir = QStringLiteral("/tmp/kez-recv");
    }
    // Cleared before every test so that clicks from one test never count in the next.
    void init() { m_listOpened.clear(); }

    void textBubbleSize_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QSize>("size");
        // The heights 32, 52 and 72 grow by 20 for each extra line. Widths 290 and 580 both give a
        // bubble 312 wide, so wider text wraps instead of widening the bubble.
        QTest::newRow("one line") << 276 << QSize(303, 32);
        QTest::newRow("two lines") << 290 << QSize(312, 52);
        QTest::newRow("three lines") << 580 << QSize(312, 72);
    }
    void textBubbleSize()
    {
        QFETCH(int, width);
        QFETCH(QSize, size);
        QCOMPARE(ChatMessageBoxItem::textBubbleSize(width), size);
    }

    void emojiCountsAsItsPictureNotItsTag()
    {
        ChatMessageBoxItem item(0);
        // A lone emoji tag must give a one-line bubble narrower than 100 px with exactly one
        // picture. That shows the tag was replaced by an image and its characters took no width.
        item.initData(QStringLiteral("s"), ChatWire::emojiTagForNumber(3), 0, false);
        QCOMPARE(item.textEdit()->height(), 32);
        QVERIFY(item.textEdit()->width() < 100);
        QCOMPARE(imageCount(item.textEdit()->document()), 1);

        // Text and an emoji stay on one line, wide enough for both.
        ChatMessageBoxItem greeting(0);
        const QString words = QStringLiteral("老师好！");
        greeting.initData(QStringLiteral("s"), words + ChatWire::emojiTagForNumber(1), 0, false);
        QFont font(QStringLiteral("Microsoft YaHei"));
        font.setPixelSize(16);
        QCOMPARE(greeting.textEdit()->height(), 32);
        // The expected width is the words' width in a 16-pixel font plus 16 and 27 pixels. The
        // tag's own characters add nothing more.
        QCOMPARE(greeting.textEdit()->width(), QFontMetrics(font).boundingRect(words).width() + 16 + 27);
    }

    void peersTextIsEscaped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("images");
        // Markup and an img pointing at a file stay literal: no picture appears, and the plain
        // text equals the input character for character.
        QTest::newRow("markup") << "<b>x</b><img src=\"/etc/x.png\">" << 0;
        // A tag made from the emoji prefix and suffix, but holding a path in place of a number,
        // yields no picture.
        QTest::newRow("tag naming another folder")
            << ChatWire::kEmojiTagPrefix + "../../secret" + ChatWire::kEmojiTagSuffix << 0;
        // The two real tags become pictures, while the literal "<i>" between them stays text.
        QTest::newRow("two emoji among text")
            << "a" + ChatWire::emojiTagForNumber(1) + "<i>" + ChatWire::emojiTagForNumber(2) << 2;
    }
    void peersTextIsEscaped()
    {
        QFETCH(QString, text);
        QFETCH(int, images);
        ChatMessageBoxItem item(0);
        item.initData(QStringLiteral("s"), text, 0, false);
        QCOMPARE(imageCount(item.textEdit()->document()), images);
        // Plain text is compared only when there are no pictures, because each picture appears in
        // toPlainText as an object character rather than as its tag.
        if (images == 0)
            QCOMPARE(item.textEdit()->toPlainText(), text);
    }

    void teacherName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("blue");
        // The marker is removed only when text follows it, and only then does the head label's
        // stylesheet carry #3A5EAA. The marker alone is shown as typed.
        QTest::newRow("teacher") << "~t~thello" << "hello" << true;
        QTest::newRow("marker alone") << "~t~t" << "~t~t" << false;
        QTest::newRow("teacher link") << "~t~thttp://a.example/x" << "http://a.example/x" << true;
    }
    void teacherName()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(bool, blue);
        ChatMessageBoxItem item(0);
        // The sender name is passed unchanged to the head label in every row, whether or not the
        // text carries the marker.
        item.initData(QStringLiteral("王老师"), text, 0, false);
        QCOMPARE(item.textEdit()->toPlainText(), shown);
        QCOMPARE(item.headLabel()->text(), QStringLiteral("王老师"));
        QCOMPARE(item.headLabel()->styleSheet().contains(QLatin1String("#3A5EAA")), blue);
    }

    void clickOpensOnlyWebLinks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("opened");
        QTest::newRow("http") << "http://a.example/x" << "http://a.example/x";
        QTest::newRow("https") << "https://a.example/y" << "https://a.example/y";
        QTest::newRow("words before the link") << "see http://a.example" << "";
        QTest::newRow("local file naming http") << "file:///tmp/http" << "";
        QTest::newRow("script") << "javascript:alert('http')" << "";
        QTest::newRow("share") << "smb://host/http" << "";
    }
    void clickOpensOnlyWebLinks()
    {
        QFETCH(QString, text);
        QFETCH(QString, opened);
        ChatMessageBoxItem item(0);
        item.initData(QStringLiteral("s"), text, 0, false);
        // With no position given, mouseClick clicks the centre of the viewport, which lies on the
        // text of a one-line bubble.
        QTest::mouseClick(item.textEdit()->viewport(), Qt::LeftButton);
        // Only rows whose whole text is one http or https URL open anything, and they open exactly
        // that URL once. Words before the link, or the other schemes, leave the list empty.
        QCOMPARE(m_listOpened, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)});
    }

    void fileBubbleOpensTheFolderForOthersOnly()
    {
        // 4096 bytes is shown as 4096 / 1024 = 4KB, under the file name on a second line.
        const QString row = ChatWire::fileRowText(QStringLiteral("a.pdf"), 4096);
        ChatMessageBoxItem own(1);
        // The last argument marks the bubble as one's own. Clicking one's own file opens nothing.
        own.initData(QStringLiteral("me"), row, 1, true);
        QTest::mouseClick(own.textEdit()->viewport(), Qt::LeftButton);
        QVERIFY(m_listOpened.isEmpty());
        ChatMessageBoxItem other(1);
        other.initData(QStringLiteral("老师"), row, 1, false);
        QCOMPARE(other.textEdit()->toPlainText(), QStringLiteral("a.pdf\n4KB"));
        QTest::mouseClick(other.textEdit()->viewport(), Qt::LeftButton);
        // A file from someone else opens the received-files folder set in initTestCase, as a
        // local-file URL.
        QCOMPARE(m_listOpened, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/kez-recv"))});
    }

private:
    // URLs that reached slot_urlOpened, in order; emptied by init.
    QList<QUrl> m_listOpened;
};

KEZ_TEST_MAIN_WITH_APP(TestChatBubbles)

#include "test_chatbubbles.moc"
