/*
 * Runs the start-up version check as one chain. An answer reaching handleUpdateMsg either ends the
 * check or shows the notes window. That window's start button leads to slot_startDownload, which
 * reuses a verified installer already on disk or downloads one. The installer starts only after
 * its MD5 matches the published digest, and it is then polled by pid until it ends or the wait
 * limit passes. Each path, including closing either window, ends in finish, which emits
 * signal_finishUpdate at most once; m_bForceUpdate is set along the way for start-up to read.
 */
#include "UpdateManager.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <signal.h>

#include "DownloadClient.h"
#include "Globals.h"
#include "UpdateMsgWidget.h"
#include "UpdateProgressWidget.h"
#include "kezApp.h"

namespace {
const QString kDownloadFailed = QStringLiteral("下载失败，请退出重新下载");
const int kInstallerPollMs = 100;

bool processRunning(qint64 pid)
{
    // kill with signal 0 only tests whether the pid exists, and ESRCH means it does not; any other
    // failure, or a stat file that cannot be read, counts as still running.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
        return false;
    // An ended installer that its new parent has not reaped yet still
    // answers kill(); it has finished all the same.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray text = stat.readAll();
        // The file reads "pid (name) state ...", and the name may itself contain a parenthesis, so
        // the last ')' is searched for; the state letter sits two characters after it.
        const int nameEnd = text.lastIndexOf(')');
        if (nameEnd >= 0 && nameEnd + 2 < text.size() && text.at(nameEnd + 2) == 'Z')
            return false;
    }
    return true;
}
} // namespace

UpdateManager::UpdateManager(QObject* parent) : QObject(parent)
{
    qDebug() << "current version:" << g_strVersion;
}

UpdateManager::~UpdateManager()
{
    delete m_pUpdateMsgWidget;
    delete m_pUpdateProgressWidget;
}

void UpdateManager::requestUpdateInfo()
{
    kezApp* app = kezApp::self();
    if (app) {
        app->m_httpBase.getUpdateInfoUrl();
        return;
    }
    // Queued, so the caller's event loop is running when the check ends.
    QTimer::singleShot(0, this, [this] { handleUpdateMsg(0, QString()); });
}

void UpdateManager::handleUpdateMsg(int ok, const QString& json)
{
    // m_bAnswered is set before parsing, so even an unparsable answer blocks every later one.
    if (m_bAnswered) {
        qDebug() << "UpdateManager::handleUpdateMsg ignored, already answered:" << ok;
        return;
    }
    m_bAnswered = true;
    qDebug() << "UpdateManager::handleUpdateMsg code:" << ok << json;

    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    // A failure code, or a reply that is not a JSON object, ends the check with no window and no
    // forced update.
    if (ok == 0 || !doc.isObject()) {
        qDebug() << "parse json error";
        finish();
        return;
    }
    const QJsonObject data = doc.object();
    m_strVersion = data.value(QStringLiteral("version")).toString();
    m_strUrl = data.value(QStringLiteral("url")).toString();
    m_strFileMd5 = data.value(QStringLiteral("fileMd5")).toString();
    const QJsonValue forceValue = data.value(QStringLiteral("isForceUpdate"));
    // Only a JSON number equal to 1 forces the update; the string "1" or the value true does not.
    const bool isForceUpdate = forceValue.isDouble() && forceValue.toDouble() == 1;
    const QString minVersion = data.value(QStringLiteral("minVersion")).toString();
    const QJsonArray needUpdateVersion = data.value(QStringLiteral("needUpdateVersion")).toArray();
    const QJsonArray updateMsg = data.value(QStringLiteral("updateMsg")).toArray();

    // Anything but -1 means the running version is the same or newer, so nothing is offered; for
    // example, running 2.1 against an offered 2.0 gives 1.
    if (compareVersion(g_strVersion, m_strVersion) != -1) {
        finish();
        return;
    }

    const bool listed = needUpdateVersion.contains(QJsonValue(g_strVersion));
    // A missing minVersion reads as "", which parses as [0], so for a version such as 1.2 it never
    // forces the update on its own.
    if (listed || isForceUpdate || compareVersion(g_strVersion, minVersion) == -1)
        m_bForceUpdate = true;

    m_listUpdateMsg.clear();
    for (const QJsonValue& line : updateMsg)
        m_listUpdateMsg.append(line.toString());

    // The window is made once, with the notes of this first answer; closing it ends the check.
    if (!m_pUpdateMsgWidget) {
        m_pUpdateMsgWidget = new UpdateMsgWidget(m_listUpdateMsg);
        connect(m_pUpdateMsgWidget, &UpdateMsgWidget::signal_startUpdate, this, &UpdateManager::slot_startDownload);
        connect(m_pUpdateMsgWidget, &UpdateMsgWidget::signal_close, this, [this] {
            m_pUpdateMsgWidget->hide();
            finish();
        });
    }
    m_pUpdateMsgWidget->show();
}

int UpdateManager::compareVersion(const QString& a, const QString& b)
{
    if (a == b)
        return 0;
    // Each dot-separated part becomes a number, and anything unparsable, including an empty part,
    // counts as 0.
    const auto numbers = [](const QString& text) {
        QVector<int> out;
        for (const QString& part : text.split(QLatin1Char('.'), Qt::KeepEmptyParts)) {
            bool ok = false;
            const int value = part.toInt(&ok, 10);
            out.append(ok ? value : 0);
        }
        return out;
    };
    const QVector<int> left = numbers(a);
    const QVector<int> right = numbers(b);
    const int common = qMin(left.size(), right.size());
    for (int i = 0; i < common; ++i) {
        if (left.at(i) != right.at(i))
            return left.at(i) < right.at(i) ? -1 : 1;
    }
    // For example, "1.2" against "1.10" compares 2 with 10 and gives -1. When all shared parts
    // agree, the text with fewer parts is older: "1.2" against "1.2.0" gives -1.
    return left.size() < right.size() ? -1 : 1;
}

bool UpdateManager::isSafeVersionText(const QString& version)
{
    // \A and \z: "$" would also accept a trailing line break.
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9]+(\\.[0-9]+)*\\z"));
    // For example, "2.3.1" passes, while "", "2..3", "2.3-beta" and "../x" fail.
    return pattern.match(version).hasMatch();
}

bool UpdateManager::md5Matches(const QString& expected, const QString& actual)
{
    return !expected.isEmpty() && expected.compare(actual, Qt::CaseInsensitive) == 0;
}

QString UpdateManager::fileMd5(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Md5);
    // A read error gives an empty digest, which md5Matches never accepts.
    if (!hash.addData(&file))
        return QString();
    // toHex gives lowercase hex, 32 characters for an MD5 digest.
    return QString::fromLatin1(hash.result().toHex());
}

QString UpdateManager::installerFolder()
{
    // Per user, unlike the shared temporary folder, so nobody else can put
    // a file where the installer is looked for.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return QString();
    return base + QStringLiteral("/kezStudent/pelaranstu");
}

void UpdateManager::slot_startDownload()
{
    // The notes stay on screen while a reused copy runs: another click must
    // not start the installer twice.
    if (isWaitingForInstaller()) {
        qDebug() << "UpdateManager::slot_startDownload installer still running";
        return;
    }
    const QString folder = installerFolder();
    if (folder.isEmpty()) {
        qDebug() << "UpdateManager::slot_startDownload no data location";
        return;
    }
    if (!isSafeVersionText(m_strVersion)) {
        qDebug() << "UpdateManager::slot_startDownload version text refused:" << m_strVersion;
        // A refused version text never reaches a file name; the progress window opens only to show
        // the failure tip.
        m_strInstallerPath.clear();
        showProgressWindow();
        showDownloadFailed();
        return;
    }
    // The folder is created and limited to its owner before any installer is placed in it.
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Version 2.3.1, for example, gives <folder>/stupelaran2.3.1.exe, so a copy of the same
    // version from an earlier run is found again.
    m_strInstallerPath = folder + QStringLiteral("/stupelaran") + m_strVersion + QStringLiteral(".exe");

    const QString digest = QFile::exists(m_strInstallerPath) ? fileMd5(m_strInstallerPath) : QString();
    // A matching copy already on disk starts directly, with no progress window; a missing file
    // gives an empty digest and falls through to the download.
    if (md5Matches(m_strFileMd5, digest)) {
        runInstaller();
        return;
    }
    showProgressWindow();
    beginDownloadFile();
}

void UpdateManager::showProgressWindow()
{
    // Made once; closing it at any stage ends the check through finish.
    if (!m_pUpdateProgressWidget) {
        m_pUpdateProgressWidget = new UpdateProgressWidget();
        connect(m_pUpdateProgressWidget, &UpdateProgressWidget::signal_close, this, [this] {
            m_pUpdateProgressWidget->hide();
            finish();
        });
    }
    // The notes window is hidden, not deleted, so it can be shown again if a new check needs it.
    if (m_pUpdateMsgWidget)
        m_pUpdateMsgWidget->hide();
    m_pUpdateProgressWidget->show();
}

void UpdateManager::showDownloadFailed()
{
    if (m_pUpdateProgressWidget)
        m_pUpdateProgressWidget->setTip(kDownloadFailed);
}

void UpdateManager::beginDownloadFile()
{
    // The client and its connections are made once, so a repeated download does not connect the
    // signals twice.
    if (!m_pDownloadClient) {
        m_pDownloadClient = new DownloadClient(this);
        connect(m_pDownloadClient, &DownloadClient::signal_downloadProgress, this, [this](int value) {
            if (!m_pUpdateProgressWidget)
                return;
            qDebug() << "UpdateManager download progress:" << value;
            m_pUpdateProgressWidget->setProgress(value);
        });
        connect(m_pDownloadClient, &DownloadClient::signal_downloadFinish, this, &UpdateManager::afterDownload);
        connect(m_pDownloadClient, &DownloadClient::signal_downloadError, this, &UpdateManager::showDownloadFailed);
    }
    // A download that cannot even start would otherwise leave the window at
    // 0% with no word of the failure.
    if (!m_pDownloadClient->downloadFile(m_strUrl, m_strInstallerPath)) {
        qDebug() << "UpdateManager::beginDownloadFile could not start";
        showDownloadFailed();
    }
}

void UpdateManager::afterDownload()
{
    // The downloaded file is checked again. On a mismatch the failure tip stays up and the check
    // stays open until a window is closed.
    const QString digest = fileMd5(m_strInstallerPath);
    if (md5Matches(m_strFileMd5, digest)) {
        runInstaller();
        return;
    }
    qDebug() << "UpdateManager::afterDownload md5 mismatch:" << digest << "expected" << m_strFileMd5;
    showDownloadFailed();
}

void UpdateManager::runInstaller()
{
    // Only reached after the digest matched, from the per-user folder.
    QFile::setPermissions(m_strInstallerPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qint64 pid = 0;
    // Detached: the installer outlives this program, which may end at once.
    if (!QProcess::startDetached(m_strInstallerPath, QStringList(), installerFolder(), &pid)) {
        qDebug() << "UpdateManager::runInstaller cannot start" << m_strInstallerPath;
        finish();
        return;
    }
    qDebug() << "UpdateManager::runInstaller started" << m_strInstallerPath << "pid" << pid;
    // startDetached forks twice, so the installer is not our child and is
    // reaped elsewhere: its end can only be seen by polling its pid.
    m_nInstallerPid = pid;
    // The clock starts here, so the wait limit counts from the installer's start.
    m_installerClock.start();
    if (!m_pInstallerTimer) {
        m_pInstallerTimer = new QTimer(this);
        m_pInstallerTimer->setInterval(kInstallerPollMs);
        connect(m_pInstallerTimer, &QTimer::timeout, this, &UpdateManager::checkInstaller);
    }
    // The timer fires every 100 ms; with the default 30000 ms limit, that is at most 300 checks.
    m_pInstallerTimer->start();
}

bool UpdateManager::isWaitingForInstaller() const
{
    // True only between runInstaller and the end of the wait, because finish stops the timer.
    return m_pInstallerTimer && m_pInstallerTimer->isActive();
}

void UpdateManager::checkInstaller()
{
    // An ended installer ends the check at once; a running one ends it only after the limit has
    // passed, and the installer is left running.
    if (processRunning(m_nInstallerPid)) {
        if (!m_installerClock.hasExpired(m_nInstallerWaitMs))
            return;
        qDebug() << "UpdateManager::runInstaller still running after" << m_nInstallerWaitMs << "ms, left running; pid"
                 << m_nInstallerPid;
    }
    finish();
}

void UpdateManager::finish()
{
    // Closing a window during the installer wait ends the check; the end of
    // the wait, or closing the other window later, must not end it again.
    if (m_pInstallerTimer)
        m_pInstallerTimer->stop();
    // m_bFinished makes signal_finishUpdate fire at most once, however many paths reach this
    // point.
    if (m_bFinished)
        return;
    m_bFinished = true;
    emit signal_finishUpdate();
}
