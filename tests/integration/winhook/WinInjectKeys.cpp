#include "tests/integration/winhook/WinInjectKeys.h"

#include <windows.h>

static_assert(InjectFlags::iExtended == KEYEVENTF_EXTENDEDKEY && InjectFlags::iKeyUp == KEYEVENTF_KEYUP &&
              InjectFlags::iUnicode == KEYEVENTF_UNICODE && InjectFlags::iScanCode == KEYEVENTF_SCANCODE);

std::string sInjectKeysF(const std::vector<TInjectedKey>& Keys)
{
    std::vector<INPUT> Events;
    for (const TInjectedKey& x : Keys) {
        INPUT Event{};
        Event.type = INPUT_KEYBOARD;
        Event.ki.wVk = x.wVk;
        Event.ki.wScan = x.wScan;
        Event.ki.dwFlags = x.iFlags;
        Event.ki.dwExtraInfo = x.iExtra;
        Events.push_back(Event);
    }
    const UINT nSent = SendInput(static_cast<UINT>(Events.size()), Events.data(), sizeof(INPUT));
    if (nSent == Events.size())
        return {};
    return "SendInput took " + std::to_string(nSent) + " of " + std::to_string(Events.size()) + " events, error " +
           std::to_string(GetLastError());
}

bool fSystemHookWasInstalledF(void* xSystemHook)
{
    return UnhookWindowsHookEx(static_cast<HHOOK>(xSystemHook)) != FALSE;
}
