#pragma once
// Stand-in for the crash reporter, written for this program. crInstall
// checks the install record and installs signal handlers that write a short
// report into the report folder before the process dies.

#include <cstdint>

extern "C" {

// The install record. cbSize must be sizeof(CrInstallInfo) (104 bytes on a
// 64-bit build); every pointer names a wide text or is null.
struct CrInstallInfo
{
    std::uint32_t cbSize;
    const wchar_t* appName;
    const wchar_t* appVersion;
    const wchar_t* emailTo;
    const wchar_t* emailSubject;
    const wchar_t* serverUrl;
    const wchar_t* senderPath;
    std::uint32_t priorities[3]; // HTTP, SMTP, Simple MAPI
    std::uint32_t flags;
    const wchar_t* privacyPolicyUrl;
    const wchar_t* smtpProxy;
    const wchar_t* smtpLogin;
    const wchar_t* smtpPassword;
};

enum : std::uint32_t {
    CR_ALL_EXCEPTION_HANDLERS = 0x1FFF,
    CR_AUTO_THREAD_HANDLERS = 0x800000,
};

// 0 on success; 1 for a null record, 2 for a wrong size, 3 for a missing
// application name, 4 for e-mail transport without a recipient, 5 when
// already installed.
int crInstall(const CrInstallInfo* info);

// Where crash reports go (the program's data folder). Copied; call before crInstall.
void crSetReportFolder(const char* folder);

// Test control: what the last successful crInstall recorded.
struct CrInstalledRecord
{
    bool installed;
    std::uint32_t flags;
    std::uint32_t priorities[3];
};
CrInstalledRecord crInstalledRecord();
void crResetForTest();
}

static_assert(sizeof(void*) != 8 || sizeof(CrInstallInfo) == 104, "install record is 104 bytes on 64-bit");
