#pragma once
// Keystroke synthesis: a text becomes press and release events of the physical keys that
// type it on the active keyboard layout, with the modifiers the layout needs, injected as
// one batch into whatever window has the keyboard focus.
//
// The planning (text -> events) is pure and works on an xkbcommon keymap; the injection is
// a TKeyInjector backend that the user of this unit hands in with TVxKeyboard::SetInjectorP
// (X11/XTest in the program and the tools, a recording one in tests).

#include "platform/KeyInjector.h"
#include "platform/ShiftState.h"

#include <QString>
#include <cstdint>
#include <memory>

// The modifiers the synthesis believes to be down after the last text it sent
// (TVxKeyboard::SendString takes them from the plan).
extern TShiftState eShiftStateHeld;

// Written into the time field of every synthesized event; not a delay. Negative values make
// every call fail with ERangeError before anything is sent.
extern std::int32_t iKeystrokeMs;

// evdev codes of the keys the synthesis presses for its modifiers.
namespace KeyCodes {
constexpr std::uint16_t wLeftCtrl = 29;   // 0x1D
constexpr std::uint16_t wLeftShift = 42;  // 0x2A
constexpr std::uint16_t wLeftAlt = 56;    // 0x38
constexpr std::uint16_t wRightShift = 54; // 0x36
constexpr std::uint16_t wRightCtrl = 97;  // 0x61
// Right Alt, ISO_Level3_Shift (AltGr) on most European layouts; X keycode 108.
constexpr std::uint16_t wRightAlt = 100; // 0x64
} // namespace KeyCodes

// "CTRL", "ALT", "SHIFT" for the members of eSS, in this order, separated by one blank;
// other members are ignored. "" for none.
QString sShiftStateTextF(TShiftState eSS);

// The modifier byte of a Windows key-scan result: 0x01 Shift, 0x02 Ctrl, 0x04 Alt.
TShiftState eVkScanShiftF(std::uint8_t b);

// The virtual key pressed for a set that holds exactly one of Shift, Ctrl, Alt; else 0.
std::uint16_t wModifierVkF(TShiftState eSS);

// True when the key with the virtual-key code wVk is down now.
bool fKeyDownF(std::uint16_t wVk);

// The events of one text and the modifiers the planner believes down after the last of them.
struct TKeyPlan
{
    TKeyEventList Events;
    TShiftState eShiftStateHeld;
};

// Plans the events that type sSend on the keyboard xView (pure: nothing is sent and no module
// variable changes). The modifiers start from the keys xView holds and follow the plan.
// Raises ERangeError for a character the active layout cannot type and for a negative iTimeMs.
TKeyPlan PlanStringF(const TKeyboardView& xView, const QString& sSend, bool fExtended, std::int32_t iTimeMs);

// The evdev code of the key that the virtual key wVk names on the keyboard xView; 0 when the
// layout has no such key.
std::uint16_t wScanOfVirtualKeyF(const TKeyboardView& xView, std::uint16_t wVk);

// The name of the active layout of xView as the keymap gives it ("German", "English (US)").
QString sLayoutNameF(const TKeyboardView& xView);

class TVxKeyboard
{
public:
    TVxKeyboard() = delete;

    // Types sSend into the focused window. See PlanStringF for the modes; an empty text
    // that needs no modifier release returns without sending.
    static void SendString(const QString& sSend, bool fExtended);
    // The same through xInjector instead of the process-wide backend: a unit that was handed
    // its desktop way's backend types through it.
    static void SendString(TKeyInjector& xInjector, const QString& sSend, bool fExtended);

    // Sends at once a press (fDown) or release of the key of the virtual key wVk.
    static void SendVirtualKey(std::uint16_t wVk, bool fDown);

    // The name of the active keyboard layout; "?" when it cannot be read.
    static QString GetKeyboardLayoutName();

    // The backend the class methods use: the program sets the X11 one at start-up, tools and
    // tests set theirs; nullptr removes it. Without a backend every call that reads or sends
    // keys raises EOwnUnexpected (GetKeyboardLayoutName gives "?").
    static void SetInjectorP(std::shared_ptr<TKeyInjector> xInjector);
    static TKeyInjector& InjectorF();
};
