#pragma once
// The seam between the keystroke planner and the system that receives synthetic keys: the
// planner asks the backend how the keyboard looks right now (keymap, active layout, keys
// held down) and hands it the finished event list of one text. The X11 backend lives in
// platform/x11, a recording backend for tests in platform/fake. The libraries never choose
// a backend themselves: whoever uses them (the program, a tool, a test) creates one and hands
// it to TVxKeyboard::SetInjectorP.

#include <cstdint>
#include <memory>
#include <vector>

struct xkb_keymap;

// X and xkb keycodes are the evdev key codes plus this offset; the program's key events carry
// evdev codes.
constexpr std::uint32_t iXKeycodeOffset = 8;

// One synthetic key event. wScan is the evdev key code, which equals the PC scan code for
// the main block (X keycode - iXKeycodeOffset).
struct TKeyEvent
{
    std::uint16_t wScan = 0;
    bool fDown = false;
    // Time stamp in milliseconds handed through from iKeystrokeMs; 0 lets the system stamp.
    std::int32_t iTimeMs = 0;

    friend bool operator==(const TKeyEvent&, const TKeyEvent&) = default;
};

using TKeyEventList = std::vector<TKeyEvent>;

// The keyboard as the backend sees it at the start of one typing job.
struct TKeyboardView
{
    std::shared_ptr<xkb_keymap> xKeymap;
    // Index of the active layout (XKB group) in xKeymap.
    std::uint32_t iLayout = 0;
    // Modifiers locked now (Caps Lock, NumLock) as an xkbcommon mask of xKeymap; they change
    // the level a key gives.
    std::uint32_t iLockedMods = 0;
    // evdev codes of the keys that are down now (physically or synthetically).
    std::vector<std::uint16_t> HeldKeys;
};

class TKeyInjector
{
public:
    virtual ~TKeyInjector() = default;

    // Reads the keymap afresh: the user may have switched layouts since the last job.
    // Raises Exception when the keyboard cannot be read.
    virtual TKeyboardView ReadKeyboardF() = 0;

    // Injects all events in the given order as one batch. Raises Exception on failure.
    virtual void SendEventsP(const TKeyEventList& Events) = 0;
};
