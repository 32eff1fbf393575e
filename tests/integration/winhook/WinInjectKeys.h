#pragma once
// Keys injected with SendInput for the tests of the Windows key source, and the system's answer
// whether a hook handle is still installed. Apart from the tests' own sources: the system's
// header and the hook loader's (tessaroHookm.h) both name a hook handle HHOOK.

#include <cstdint>
#include <string>
#include <vector>

// One key event as SendInput takes it (KEYBDINPUT).
struct TInjectedKey
{
    std::uint16_t wVk;
    std::uint16_t wScan;
    std::uint32_t iFlags; // InjectFlags
    std::uintptr_t iExtra = 0;
};

// KEYEVENTF_EXTENDEDKEY, KEYEVENTF_KEYUP, KEYEVENTF_UNICODE, KEYEVENTF_SCANCODE.
namespace InjectFlags {
constexpr std::uint32_t iExtended = 0x1;
constexpr std::uint32_t iKeyUp = 0x2;
constexpr std::uint32_t iUnicode = 0x4;
constexpr std::uint32_t iScanCode = 0x8;
} // namespace InjectFlags

// Injects Keys in one SendInput; the system's error text when it took fewer, else empty.
std::string sInjectKeysF(const std::vector<TInjectedKey>& Keys);

// True when the system still knows xSystemHook: removing it succeeds (and removes it).
bool fSystemHookWasInstalledF(void* xSystemHook);
