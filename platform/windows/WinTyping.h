#pragma once
// Typing on Windows: the keys of one text go out with one SendInput call, as scan codes (with the
// extended-key flag where the key has it) and the program's mark in dwExtraInfo, so that no other
// input falls between the characters of a reading and the program's own keyboard hook knows them.
//
// The keys are planned on the keyboard layout of the window in front, the layout of its thread
// (GetKeyboardLayout), not the program's own: every thread of Windows may have a layout of its
// own, and the receiving program reads the scan codes with its. Windows is asked per key what
// each level types (MapVirtualKeyExW, ToUnicodeEx without touching the keyboard state; characters
// it finds no key for are looked up with VkKeyScanExW), and the answers become a keymap of the
// planner (platform/xkb/XkbWindowsLayout.h), kept per layout. A key that only puts an accent in
// waiting (a dead key) is never used, so no accent is left pending in the target.

#include "platform/KeyInjector.h"
#include "platform/xkb/XkbWindowsLayout.h"

#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class TWinTypingInjector final : public TKeyInjector
{
public:
    TKeyboardView ReadKeyboardF() override;
    // Raises Exception with the system's reason when Windows takes none of the events, or only
    // part of them (a window of higher integrity in front refuses injected input).
    void SendEventsP(const TKeyEventList& Events) override;

    // The layout the last ReadKeyboardF planned on: the layout handle as text ("00000407").
    QString sLayoutF() const { return sLayout_; }
    // The number of layouts read from the system so far (each once, then kept).
    std::uint64_t iLayoutReadCountF() const { return iLayoutReadCount_; }

private:
    // What is kept of one layout: its keymap, and the virtual key of each scan code (the scan
    // code's evdev code), sent beside the scan code for systems that go by the virtual key.
    struct TLayout
    {
        std::shared_ptr<xkb_keymap> xKeymap;
        std::map<std::uint16_t, std::uint16_t> VkOfEvdev;
    };
    std::map<std::uintptr_t, TLayout> Layouts_;
    const TLayout* xLayout_ = nullptr; // the one ReadKeyboardF planned on last
    QString sLayout_;
    std::uint64_t iLayoutReadCount_ = 0;
};

// What the layout xLayout (a keyboard layout handle) types on each key of the main block, as
// the system answers.
std::vector<TWinKeyLevels> WindowsLayoutKeysF(std::uintptr_t xLayout);

// The layout handle as the layout's name is written ("00000407"; the whole handle where its
// device part differs from its language).
QString sWindowsLayoutNameF(std::uintptr_t xLayout);

// The layout of the thread of the window in front; the program's own when no window is in front.
std::uintptr_t iForegroundLayoutF();
