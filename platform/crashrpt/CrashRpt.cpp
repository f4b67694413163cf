/*
 * Checks an install record, stores the application name and version as narrow text, and points
 * five fatal signals at a handler that appends a short report to crash_report.txt in the report
 * folder. Everything the handler reads sits in fixed buffers filled beforehand, so at crash time
 * it only opens, writes and closes. crResetForTest restores default handling and clears the record
 * so crInstall can succeed again.
 */
#include "CrashRpt.h"

#include <csignal>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <fcntl.h>
#include <unistd.h>

namespace {

char s_reportFolder[1024] = ".";
char s_appName[128] = "";
char s_appVersion[64] = "";
CrInstalledRecord s_record{};

// Non-ASCII characters become '?', and the copy stops one short of size to leave room for the
// terminator; a null text gives an empty string.
void narrowCopy(char* out, std::size_t size, const wchar_t* text)
{
    std::size_t i = 0;
    for (; text && text[i] && i + 1 < size; ++i)
        out[i] = (text[i] < 128) ? static_cast<char>(text[i]) : '?';
    out[i] = '\0';
}

void writeText(int fd, const char* text)
{
    ssize_t ignored = ::write(fd, text, std::strlen(text));
    (void)ignored;
}

// Digits fill the buffer from its end backwards; example: -305 writes '5', '0', '3', then '-', and
// the text from pos onward is output.
void writeNumber(int fd, long value)
{
    char buffer[24];
    int pos = sizeof(buffer) - 1;
    buffer[pos] = '\0';
    bool negative = value < 0;
    unsigned long v = negative ? static_cast<unsigned long>(-value) : static_cast<unsigned long>(value);
    do {
        buffer[--pos] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v && pos > 1);
    if (negative)
        buffer[--pos] = '-';
    writeText(fd, buffer + pos);
}

// Only async-signal-safe calls in here.
void onFatalSignal(int signalNumber)
{
    char path[1200];
    std::size_t len = std::strlen(s_reportFolder);
    std::memcpy(path, s_reportFolder, len);
    const char name[] = "/crash_report.txt";
    std::memcpy(path + len, name, sizeof(name));
    int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd >= 0) {
        writeText(fd, "application: ");
        writeText(fd, s_appName);
        writeText(fd, " ");
        writeText(fd, s_appVersion);
        writeText(fd, "\nsignal: ");
        writeNumber(fd, signalNumber);
        writeText(fd, "\ntime: ");
        writeNumber(fd, static_cast<long>(::time(nullptr)));
        writeText(fd, "\n\n");
        ::close(fd);
    }
    // Restoring the default action and raising again ends the process as it would have ended
    // without the handler.
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

} // namespace

extern "C" {

int crInstall(const CrInstallInfo* info)
{
    if (!info)
        return 1;
    if (info->cbSize != sizeof(CrInstallInfo))
        return 2;
    if (!info->appName || !info->appName[0])
        return 3;
    // priorities[1] is the SMTP slot; any positive value there needs a recipient.
    if ((info->priorities[1] > 0) && (!info->emailTo || !info->emailTo[0]))
        return 4;
    if (s_record.installed)
        return 5;

    narrowCopy(s_appName, sizeof(s_appName), info->appName);
    narrowCopy(s_appVersion, sizeof(s_appVersion), info->appVersion);
    for (int sig : {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS})
        std::signal(sig, onFatalSignal);

    s_record.installed = true;
    s_record.flags = info->flags;
    std::memcpy(s_record.priorities, info->priorities, sizeof(s_record.priorities));
    return 0;
}

void crSetReportFolder(const char* folder)
{
    if (!folder)
        return;
    std::strncpy(s_reportFolder, folder, sizeof(s_reportFolder) - 1);
    s_reportFolder[sizeof(s_reportFolder) - 1] = '\0';
}

CrInstalledRecord crInstalledRecord()
{
    return s_record;
}

void crResetForTest()
{
    if (s_record.installed) {
        for (int sig : {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS})
            std::signal(sig, SIG_DFL);
    }
    s_record = CrInstalledRecord{};
}
}
