#pragma once
// Stand-in for the few Windows calls the program makes. On Linux the DPI
// functions are looked up and not found; tests can install their own.

#include <cstdint>
#include <functional>

namespace WinPlatform {

// A 32-bit result code: negative on failure.
using HResult = std::int32_t;
constexpr HResult kAccessDenied = static_cast<HResult>(0x80070005u);

using SetProcessDpiAwarenessInternalFn = std::function<HResult(int)>;
using SetProcessDPIAwareFn = std::function<int()>;

// Looks a function up in "user32.dll" by name; empty when it does not exist.
SetProcessDpiAwarenessInternalFn lookUpSetProcessDpiAwarenessInternal();
SetProcessDPIAwareFn lookUpSetProcessDPIAware();

// Test control: what the look-ups return from now on.
void setDpiFunctionsForTest(SetProcessDpiAwarenessInternalFn internal, SetProcessDPIAwareFn aware);

} // namespace WinPlatform
