// The teacher console (the local service's /console page) in the web engine,
// against the service: the SEI texts its buttons send.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QWebEngineView>
#include <QtTest>

#include "ClassroomService.h"
#include "PageScript.h"
#include "TestMain.h"

namespace
{

// The room the console is expected to offer by default; its SEI path is the one the journal is
// searched for.
const QString kRoom = QStringLiteral("teacher_4003");
// The prefix every question text starts with; the checks parse the JSON object after it.
const QString kQuestion = QStringLiteral("#*#*st");

// Turns text into a JavaScript string literal: the one-element array ["a\"b"] is serialised
// compactly and its brackets are cut off, leaving "a\"b" with its quotes and escapes in place,
// ready to paste into a script.
QString quoted(const QString& text)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

} // namespace

// One service and one page serve every data row; init empties the service's journal before each
// row, so sentTexts sees only that row's requests.
class TestConsole : public QObject
{
    Q_OBJECT

    ClassroomService m_service;
    // Created in initTestCase once the service runs, and released in cleanupTestCase before the
    // service goes.
    std::unique_ptr<QWebEngineView> m_pView;

    QVariant run(const QString& script) { return runPageScript(m_pView.get(), script); }

    // The texts of the SEI calls the page made, waiting for count of them.
    QStringList sentTexts(int count)
    {
        const QString path = QStringLiteral("/_teacher/rooms/%1/sei").arg(kRoom);
        QJsonArray calls;
        // Polls the journal for up to 15 seconds until it holds at least count calls, keeping the
        // last list seen; on timeout it returns an empty list, so the caller's size check fails.
        if (!QTest::qWaitFor([&] { return (calls = m_service.requests(path)).size() >= count; }, 15000))
            return {};
        QStringList texts;
        for (const QJsonValue& call : calls) {
            const QString body = call.toObject().value(QStringLiteral("body")).toString();
            // Each call's body is itself a JSON string whose "text" field is the SEI text; a body
            // that does not parse yields an empty string.
            texts << QJsonDocument::fromJson(body.toUtf8()).object().value(QStringLiteral("text")).toString();
        }
        return texts;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_service.start());
        m_pView = std::make_unique<QWebEngineView>();
        QSignalSpy loaded(m_pView.get(), &QWebEngineView::loadFinished);
        m_pView->load(QUrl(m_service.baseUrl() + QStringLiteral("/console")));
        QVERIFY(loaded.wait(30000));
        // loadFinished carries true only when the page loaded, so a failed load stops the whole
        // test case here.
        QVERIFY(loaded.first().first().toBool());
        // The room field takes the default room from the service's listing.
        QTRY_COMPARE_WITH_TIMEOUT(run(QStringLiteral("document.getElementById('room').value")).toString(), kRoom,
                                  15000);
    }

    void cleanupTestCase() { m_pView.reset(); }

    void init() { m_service.clearJournal(); }

    // A preset (by its button's label) or a typed text, sent three times.
    void sentThreeTimes_data()
    {
        // preset is a button label or empty; typed is the text entered when there is no preset;
        // ticked sets the freshIndex box; and freshIndex says whether each send should carry a new
        // index.
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<bool>("freshIndex");

        QTest::newRow("quiz question") << "Quiz question"
                                       << "" << true << true;
        QTest::newRow("two-option quiz") << "Two-option quiz"
                                         << "" << true << true;
        QTest::newRow("typed question") << ""
                                        << R"(#*#*st{"index":"mine","selectNum":2,"answerArr":["A"]})" << true << true;
        // A repeat, on purpose.
        QTest::newRow("quiz question, box unticked") << "Quiz question"
                                                     << "" << false << false;
        QTest::newRow("end quiz") << "End quiz"
                                  << "" << true << false;
        // Its index names the work, not a question.
        QTest::newRow("open creative work") << "Open creative work"
                                            << "" << true << false;
        // Text after the prefix that is a JSON array, or an object cut short, is sent unchanged
        // three times even with the box ticked.
        QTest::newRow("question that is no JSON object") << ""
                                                         << R"(#*#*st["index","q1"])" << true << false;
        QTest::newRow("question cut short") << ""
                                            << R"(#*#*st{"index":"q1")" << true << false;
    }

    void sentThreeTimes()
    {
        QFETCH(QString, preset);
        QFETCH(QString, typed);
        QFETCH(bool, ticked);
        QFETCH(bool, freshIndex);

        // The box is set before any text is chosen, so the row's setting holds for all three
        // sends.
        run(QStringLiteral("document.getElementById('freshIndex').checked = %1").arg(ticked ? "true" : "false"));
        if (!preset.isEmpty()) {
            // Looks for the preset button by its exact label; if none matches, the script returns
            // false and the row fails instead of going on with an empty field.
            QVERIFY(run(QStringLiteral("(() => { const b = [...document.querySelectorAll('#seiPresets button')]"
                                       ".find((b) => b.textContent === %1); if (b) b.click(); return !!b; })()")
                            .arg(quoted(preset)))
                        .toBool());
        } else {
            run(QStringLiteral("document.getElementById('seiText').value = %1").arg(quoted(typed)));
        }
        // What the field holds now is the text the first send is compared against.
        const QString text = run(QStringLiteral("document.getElementById('seiText').value")).toString();
        QVERIFY(!text.isEmpty());

        for (int sent = 1; sent <= 3; ++sent) {
            run(QStringLiteral("document.getElementById('sendSei').click()"));
            // Waiting for sent calls and then requiring exactly sent of them catches a click that
            // posts more than once.
            QCOMPARE(sentTexts(sent).size(), sent);
        }
        const QStringList texts = sentTexts(3);
        if (!freshIndex) {
            QCOMPARE(texts, (QStringList{text, text, text}));
            return;
        }
        // The same question each time, each with an index of its own that
        // none before had.
        const QJsonObject asWritten = QJsonDocument::fromJson(text.mid(kQuestion.size()).toUtf8()).object();
        QStringList indexes{asWritten.value(QStringLiteral("index")).toString()};
        for (const QString& sentText : texts) {
            QVERIFY(sentText.startsWith(kQuestion));
            QJsonObject question = QJsonDocument::fromJson(sentText.mid(kQuestion.size()).toUtf8()).object();
            // take removes the index, so the rest of the object can be compared with the written
            // object minus its index.
            const QString index = question.take(QStringLiteral("index")).toString();
            QVERIFY2(!index.isEmpty() && !indexes.contains(index), qPrintable(sentText));
            indexes << index;
            QJsonObject expected = asWritten;
            expected.remove(QStringLiteral("index"));
            QCOMPARE(question, expected);
        }
        // The page shows what it sent last.
        QCOMPARE(run(QStringLiteral("document.getElementById('seiText').value")).toString(), texts.last());
    }
};

KEZ_TEST_MAIN_WITH_APP_ON_DISPLAY(TestConsole)

#include "test_console.moc"
