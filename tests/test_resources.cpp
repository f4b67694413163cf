// Every picture, sound and word list the code names exists next to the
// executable, loads, and is a real picture rather than a blank square.

#include <QDirIterator>
#include <QImage>
#include <QMovie>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include "TestSupport.h"

namespace {

// Every "./..." resource path written in the program's sources, with the
// two-digit "%1" of the emoji pictures expanded.
QStringList namedResources()
{
    // A set, so a path named in several sources becomes one test row.
    QSet<QString> names;
    // Matches a path that follows a double quote or "url(" and starts with "./", has an optional
    // "image/" folder and ends in .png, .gif or .mp3. Group 1 drops the leading "./", so
    // "./image/a.png" gives "image/a.png".
    const QRegularExpression pattern(QStringLiteral("(?:\"|url\\()\\./((?:image/)?[A-Za-z0-9_./%-]+\\.(?:png|gif|mp3))"));
    for (const QString& folder : {QStringLiteral("app"), QStringLiteral("classroom"), QStringLiteral("im"),
                                  QStringLiteral("lobby")}) {
        // Walks every .cpp and .h below each of the four source folders, recursing into
        // subfolders. The root comes from the KEZ_SOURCE_DIR macro.
        QDirIterator it(QStringLiteral(KEZ_SOURCE_DIR) + QLatin1Char('/') + folder,
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString text = readTextFile(it.next());
            auto matches = pattern.globalMatch(text);
            while (matches.hasNext()) {
                const QString name = matches.next().captured(1);
                if (name.contains(QStringLiteral("%1"))) {
                    // A name such as "chat/emoji%1.png" becomes the fifteen names
                    // "chat/emoji01.png" through "chat/emoji15.png", each zero-padded to two
                    // digits.
                    for (int i = 1; i <= 15; ++i)
                        names.insert(QString(name).replace(QStringLiteral("%1"), QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'))));
                } else {
                    names.insert(name);
                }
            }
        }
    }
    // Sorted so that the row order is the same on every run.
    QStringList sorted = names.values();
    sorted.sort();
    return sorted;
}

} // namespace

class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void everyNamedPictureExistsAndIsDrawn_data()
    {
        QTest::addColumn<QString>("name");
        const QStringList names = namedResources();
        // Both spellings must be found as separate names. QSet compares case-sensitively, so each
        // file has to exist under its own spelling on a case-sensitive file system.
        QVERIFY(names.contains(QStringLiteral("image/CustomTitleBarClose.png")));
        QVERIFY(names.contains(QStringLiteral("image/customTitleBarClose.png")));
        // Each row is named after its resource, so a failure names the missing file.
        for (const QString& name : names)
            QTest::newRow(qPrintable(name)) << name;
        // Named by windows still to come; they must be there from the start.
        for (const QString& name : {QStringLiteral("studentTeach.png"), QStringLiteral("studentView.png"),
                                    QStringLiteral("image/chat/emojibg.png"), QStringLiteral("image/chat/emoji07.png"),
                                    QStringLiteral("image/chat/emoji15.png"), QStringLiteral("image/defaultHeadImg.png"),
                                    QStringLiteral("image/courseDefaultPic.png"), QStringLiteral("image/notCourseView.png"),
                                    QStringLiteral("image/question/python.png"), QStringLiteral("image/playback/arrows.png"),
                                    QStringLiteral("image/camReport.png"), QStringLiteral("image/itemCheckFail.png")}) {
            // Added only when the scan did not already produce the name, which keeps row names
            // unique.
            if (!names.contains(name))
                QTest::newRow(qPrintable(name)) << name;
        }
    }
    void everyNamedPictureExistsAndIsDrawn()
    {
        QFETCH(QString, name);
        // Resources are looked up in the KEZ_BIN_DIR folder, beside the executable.
        const QString path = QStringLiteral(KEZ_BIN_DIR) + QLatin1Char('/') + name;
        QVERIFY2(QFile::exists(path), qPrintable(QStringLiteral("missing: ") + name));
        // Sound files are only checked for existence here; soundAndWordList checks the contents of
        // one sound.
        if (name.endsWith(QLatin1String(".mp3")))
            return;
        if (name.endsWith(QLatin1String(".gif"))) {
            QMovie movie(path);
            QVERIFY(movie.isValid());
            // An animated picture must decode and have at least three frames.
            QVERIFY(movie.frameCount() >= 3);
            return;
        }
        const QImage image(path);
        QVERIFY(!image.isNull());
        // A drawn picture has several colours, not one flat fill.
        QSet<QRgb> colours;
        // Samples a grid of about 24 by 24 points, stepping height/24 and width/24 but never less
        // than 1. A 100-pixel-wide image steps by 4, giving 25 columns. Sampling stops as soon as
        // three colours are seen, and the check then needs at least two.
        for (int y = 0; y < image.height() && colours.size() < 3; y += qMax(1, image.height() / 24))
            for (int x = 0; x < image.width() && colours.size() < 3; x += qMax(1, image.width() / 24))
                colours.insert(image.pixel(x, y));
        QVERIFY2(colours.size() >= 2, qPrintable(name));
    }

    void soundAndWordList()
    {
        QFile sound(QStringLiteral(KEZ_BIN_DIR "/checkAudioOut.mp3"));
        QVERIFY(sound.open(QIODevice::ReadOnly));
        const QByteArray head = sound.read(3);
        // The file must start with an "ID3" tag or with an MPEG frame sync: first byte 0xFF and
        // the top three bits of the second byte set.
        QVERIFY(head == "ID3" || (quint8(head.at(0)) == 0xFF && (quint8(head.at(1)) & 0xE0) == 0xE0));
        // It must also be larger than 4000 bytes.
        QVERIFY(sound.size() > 4000);
        const QString words = readTextFile(QStringLiteral(KEZ_BIN_DIR "/sensitive-words"));
        // The word list must hold some text other than whitespace.
        QVERIFY(!words.trimmed().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestResources)
#include "test_resources.moc"
