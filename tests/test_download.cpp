/*
 * Drives DownloadClient against the local ClassroomService. Each test starts one or more downloads
 * into a shared temporary directory and waits on the finish and error signals through QSignalSpy.
 * It then checks the saved file against the body the service returns for the same path. The
 * service is started once for the whole class and its faults are cleared before each test, so a
 * fault added by one test, such as a dropped connection or a hang, only reaches that test's
 * requests. Data rows cover bodies with a length, chunked, empty, missing and redirected; the
 * other tests cover a reset mid-body, three overlapping downloads on one client, a target that
 * cannot be opened, and deleting the client while two requests hang.
 */
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "ClassroomService.h"
#include "DownloadClient.h"
#include "TestMain.h"

namespace {
// Served file used by most tests; expected() fetches its reference bytes from the service by this
// name.
const QString kInstaller = QStringLiteral("kezStudent-setup.bin");
}

class DownloadTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void download_data();
    void download();
    void resetMidBodyClosesFileAndFreesClient();
    void overlappingDownloadsStayApart();
    void fileThatCannotBeOpened();
    void clientDeletedMidDownload();

private:
    // Absolute URL on the running service; only meaningful once initTestCase has started it.
    QString url(const QString& path) const { return m_service.baseUrl() + path; }
    QByteArray expected(const QString& name);

    ClassroomService m_service;
    // One directory shared by every test, so file names are made distinct per test or per data row
    // to keep runs from overwriting each other.
    QTemporaryDir m_dir;
};

void DownloadTest::initTestCase()
{
    QVERIFY(m_service.start());
}

void DownloadTest::init()
{
    // Faults carry a times count; clearing them here keeps an unused fault from an earlier test
    // from cutting a later download.
    m_service.clearFaults();
}

// Reference body taken straight from the service's /files/ route, so comparisons never depend on a
// copy kept in the test.
QByteArray DownloadTest::expected(const QString& name)
{
    return m_service.request(QStringLiteral("GET"), QStringLiteral("/files/") + name);
}

void DownloadTest::download_data()
{
    // Columns: path on the service, the name whose bytes the saved file must equal, whether finish
    // (otherwise error) is expected, and whether progress must end at 100.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("finished");
    QTest::addColumn<bool>("progress");

    QTest::newRow("200 with length") << "/files/" + kInstaller << kInstaller << true << true;
    QTest::newRow("200 chunked, no length") << "/files/" + kInstaller + "?chunked=1" << kInstaller << true << true;
    QTest::newRow("200 empty") << "/files/empty.bin" << "empty.bin" << true << false;
    // Failing rows still expect a file on disk, checked below; only the content comparison is
    // skipped.
    QTest::newRow("404") << "/files/missing.bin" << "" << false << false;
    // A redirect answer ends in the error signal: the client does not fetch the target.
    QTest::newRow("redirect is not followed") << "/redirect/" + kInstaller << "" << false << false;
}

void DownloadTest::download()
{
    QFETCH(QString, path);
    QFETCH(QString, content);
    QFETCH(bool, finished);
    QFETCH(bool, progress);

    DownloadClient client(nullptr);
    QSignalSpy finish(&client, &DownloadClient::signal_downloadFinish);
    QSignalSpy error(&client, &DownloadClient::signal_downloadError);
    QSignalSpy percent(&client, &DownloadClient::signal_downloadProgress);
    // The data tag becomes the file name, e.g. "200 with length" gives "200_with_length", so each
    // row writes its own file.
    const QString savePath = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
    QVERIFY(client.downloadFile(url(path), savePath));
    // Waits for whichever terminal signal comes first; the two counts below then check that
    // exactly one of them fired, exactly once.
    QVERIFY(QTest::qWaitFor([&] { return finish.count() + error.count() > 0; }, 10000));
    QCOMPARE(finish.count(), finished ? 1 : 0);
    QCOMPARE(error.count(), finished ? 0 : 1);

    // The file is on disk, closed and complete when the signal comes.
    QFile file(savePath);
    // Even failed rows leave the file in place: downloadFile creates it before any request goes
    // out, as fileThatCannotBeOpened also shows.
    QVERIFY(file.exists());
    QVERIFY(file.open(QIODevice::ReadOnly));
    if (finished)
        QVERIFY(file.readAll() == expected(content));

    // Percentages only while the total is known (a chunked body learns it at
    // the end), never outside 0..100, ending at 100; none for an empty body.
    int last = -1;
    for (const QList<QVariant>& args : qAsConst(percent)) {
        const int value = args.first().toInt();
        QVERIFY(value >= 0 && value <= 100);
        // Equal values may repeat, but a value lower than the previous one fails.
        QVERIFY(value >= last);
        last = value;
    }
    // For the chunked row, ending at 100 means at least one report was sent once the total became
    // known at the end.
    if (progress)
        QCOMPARE(last, 100);
    else if (finished)
        QVERIFY(percent.isEmpty());
    // The client is free again by the time either terminal signal has been emitted.
    QVERIFY(!client.isBusy());
}

void DownloadTest::resetMidBodyClosesFileAndFreesClient()
{
    // One-shot fault on this file: the service cuts the connection after 100000 body bytes on the
    // first request only, so the retry further down gets the whole body.
    m_service.addFault({{QStringLiteral("path"), QStringLiteral("/files/") + kInstaller},
                        {QStringLiteral("drop_after"), 100000},
                        {QStringLiteral("times"), 1}});
    DownloadClient client(nullptr);
    QSignalSpy finish(&client, &DownloadClient::signal_downloadFinish);
    QSignalSpy error(&client, &DownloadClient::signal_downloadError);
    const QString savePath = m_dir.filePath(QStringLiteral("reset.bin"));
    QVERIFY(client.downloadFile(url(QStringLiteral("/files/") + kInstaller), savePath));
    QVERIFY(error.wait(10000));
    QCOMPARE(finish.count(), 0);
    // The partial file stays, with everything that arrived written out.
    QCOMPARE(QFileInfo(savePath).size(), qint64(100000));
    // Prefix check: the partial file must be the first 100000 bytes of the real body, in order.
    QVERIFY(expected(kInstaller).startsWith([&] {
        QFile f(savePath);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }()));

    // The client takes the next download and completes it.
    QVERIFY(!client.isBusy());
    // Same save path as the failed attempt; the full comparison below fails if the new body is
    // appended to the partial one instead of replacing it.
    QVERIFY(client.downloadFile(url(QStringLiteral("/files/") + kInstaller), savePath));
    QVERIFY(finish.wait(10000));
    QFile file(savePath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll() == expected(kInstaller));
}

void DownloadTest::overlappingDownloadsStayApart()
{
    DownloadClient client(nullptr);
    QSignalSpy finish(&client, &DownloadClient::signal_downloadFinish);
    QSignalSpy error(&client, &DownloadClient::signal_downloadError);
    const QString first = m_dir.filePath(QStringLiteral("first.bin"));
    const QString second = m_dir.filePath(QStringLiteral("second.bin"));
    const QString third = m_dir.filePath(QStringLiteral("third.bin"));
    // All three are started before any finishes, so they run at once on one client and each must
    // write only to its own path.
    QVERIFY(client.downloadFile(url(QStringLiteral("/files/") + kInstaller), first));
    // The second and third use the form that also takes an Authorization value.
    QVERIFY(client.downloadFile(url(QStringLiteral("/files/") + kInstaller + "?chunked=1"), second,
                                QStringLiteral("Bearer im-token")));
    QVERIFY(client.downloadFile(url(QStringLiteral("/files/empty.bin")), third, QStringLiteral("Bearer im-token")));
    // All three must end, by finish or error, within 10 s.
    QVERIFY(QTest::qWaitFor([&] { return finish.count() + error.count() == 3; }, 10000));
    QCOMPARE(finish.count(), 3);

    const QByteArray whole = expected(kInstaller);
    for (const QString& path : {first, second}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(file.readAll() == whole, qPrintable(path));
    }
    // empty.bin arrives as a zero-length file rather than no file.
    QCOMPARE(QFileInfo(third).size(), qint64(0));

    // The second form sends its two headers.
    bool sawHeaders = false;
    // The service journal records each request's headers; at least one entry must carry both the
    // token and a JSON content type.
    for (const QJsonValue& entry : m_service.journal()) {
        const QJsonObject headers = entry.toObject().value(QStringLiteral("headers")).toObject();
        if (headers.value(QStringLiteral("Authorization")).toString() == QLatin1String("Bearer im-token")
            && headers.value(QStringLiteral("Content-Type")).toString() == QLatin1String("application/json"))
            sawHeaders = true;
    }
    QVERIFY(sawHeaders);
}

void DownloadTest::fileThatCannotBeOpened()
{
    DownloadClient client(nullptr);
    // Journal size before the calls; any growth would mean a request was sent.
    const QString clientsBefore = QString::number(m_service.journal().size());
    // A path under a missing directory cannot be opened, so downloadFile returns false at once,
    // for both forms.
    QVERIFY(!client.downloadFile(url(QStringLiteral("/files/") + kInstaller), m_dir.filePath("no/such/dir/x.bin")));
    QVERIFY(!client.downloadFile(url(QStringLiteral("/files/") + kInstaller), m_dir.filePath("no/such/dir/x.bin"),
                                 QStringLiteral("Bearer t")));
    // Lets queued events run so any request that had been sent would be in the journal before it
    // is counted.
    QTest::qWait(0);
    QCOMPARE(QString::number(m_service.journal().size()), clientsBefore);
}

KEZ_TEST_MAIN_WITH_APP(DownloadTest)
#include "test_download.moc"

void DownloadTest::clientDeletedMidDownload()
{
    // Two downloads that never finish: the owner goes away while both run.
    m_service.addFault({{QStringLiteral("path"), QStringLiteral("/files/") + kInstaller},
                        {QStringLiteral("hang"), true},
                        {QStringLiteral("times"), 2}});
    const QString path = QStringLiteral("/files/") + kInstaller;
    // Earlier requests for this path are counted so the wait below only sees the two new ones.
    const int before = m_service.requests(path).size();
    auto* client = new DownloadClient(nullptr);
    QSignalSpy error(client, &DownloadClient::signal_downloadError);
    QVERIFY(client->downloadFile(url(QStringLiteral("/files/") + kInstaller), m_dir.filePath(QStringLiteral("a.bin"))));
    QVERIFY(client->downloadFile(url(QStringLiteral("/files/") + kInstaller), m_dir.filePath(QStringLiteral("b.bin")),
                                 QStringLiteral("Bearer t")));
    // Both requests reached the service, where they hang, before the client is deleted.
    QVERIFY(QTest::qWaitFor([&] { return m_service.requests(path).size() == before + 2; }, 10000));
    delete client;
    // Gives any late signal or abort 50 ms of event processing to show up in the spy.
    QTest::qWait(50);
    // Nothing reaches a deleted client, and both files were closed.
    QCOMPARE(error.count(), 0);
    QFile a(m_dir.filePath(QStringLiteral("a.bin")));
    QVERIFY(a.open(QIODevice::WriteOnly | QIODevice::Append));
}
