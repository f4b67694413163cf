/*
 * Holds the two DPI functions the look-ups return; both start as empty std::function objects, so
 * each look-up returns an empty function until setDpiFunctionsForTest installs others.
 */
#include "WinPlatform.h"

namespace WinPlatform {

namespace {
SetProcessDpiAwarenessInternalFn s_internal;
SetProcessDPIAwareFn s_aware;
} // namespace

SetProcessDpiAwarenessInternalFn lookUpSetProcessDpiAwarenessInternal()
{
    return s_internal;
}

SetProcessDPIAwareFn lookUpSetProcessDPIAware()
{
    return s_aware;
}

void setDpiFunctionsForTest(SetProcessDpiAwarenessInternalFn internal, SetProcessDPIAwareFn aware)
{
    s_internal = std::move(internal);
    s_aware = std::move(aware);
}

} // namespace WinPlatform
