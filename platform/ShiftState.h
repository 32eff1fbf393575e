#pragma once
// The modifier set of key events and the 16-bit shortcut (a bare virtual-key code, with the
// modifier bits 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt where a text names them).

#include <QFlags>
#include <cstdint>

enum TShiftStateFlag : unsigned {
    ssShift = 0x01,
    ssAlt = 0x02,
    ssCtrl = 0x04,
    ssLeft = 0x08,
    ssRight = 0x10,
    ssMiddle = 0x20,
    ssDouble = 0x40,
    // The third level of a key (right Alt, ISO_Level3_Shift); only the X11 layer reports it.
    ssAltGr = 0x80,
};
Q_DECLARE_FLAGS(TShiftState, TShiftStateFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TShiftState)

using TShortCut = std::uint16_t;

constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
