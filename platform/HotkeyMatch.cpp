#include "platform/HotkeyMatch.h"

#include "hook/TessaroHook.h"
#include "platform/SysUtils.h"
#include "platform/VirtualKeys.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using namespace VirtualKeys;

namespace {

constexpr TShiftState eHotkeyModifiers = TShiftState(ssShift) | ssCtrl | ssAlt;

} // namespace

void THookKeyState::KeyP(std::uint16_t wVk, std::uint32_t iFlags)
{
    const std::uint32_t iKey = (static_cast<std::uint32_t>(wVk) << 16) | ((iFlags >> 16) & 0x1FF);
    if (iFlags & KeystrokeFlags::iRelease)
        KeysDown_.remove(iKey);
    else
        KeysDown_.insert(iKey);
}

bool THookKeyState::fDownF(std::uint16_t wVk) const
{
    const auto fDownOfF = [this](std::uint16_t wGeneric, int iScan) {
        return std::any_of(KeysDown_.cbegin(), KeysDown_.cend(), [=](std::uint32_t iKey) {
            return (iKey >> 16) == wGeneric && (iScan < 0 || static_cast<int>(iKey & 0x1FF) == iScan);
        });
    };
    switch (wVk) {
    case VK_LSHIFT:
        return fDownOfF(VK_SHIFT, 0x2A);
    case VK_RSHIFT:
        return fDownOfF(VK_SHIFT, 0x36);
    case VK_LCONTROL:
        return fDownOfF(VK_CONTROL, 0x1D);
    case VK_RCONTROL:
        return fDownOfF(VK_CONTROL, 0x11D);
    case VK_LMENU:
        return fDownOfF(VK_MENU, 0x38);
    case VK_RMENU:
        return fDownOfF(VK_MENU, 0x138);
    default:
        return fDownOfF(wVk, -1);
    }
}

TShiftState THookKeyState::eShiftStateF(std::uint32_t iFlags) const
{
    TShiftState eSS;
    if (fDownF(VK_SHIFT))
        eSS |= ssShift;
    if (fDownF(VK_CONTROL))
        eSS |= ssCtrl;
    if (iFlags & KeystrokeFlags::iAltDown)
        eSS |= ssAlt;
    return eSS;
}

void THotkeyMatch::SetHotkeyP(TShiftState eShiftState, TShortCut wShortcut)
{
    eShiftState_ = eShiftState & eHotkeyModifiers;
    wShortcut_ = wShortcut;
}

bool THotkeyMatch::fHotkeyF(std::uintptr_t wVk, std::uint32_t iFlags)
{
    const bool fRelease = iFlags & KeystrokeFlags::iRelease;
    if (!fRelease && wVk > 0xFFFF)
        throw ERangeError(u"Tastencode %1 liegt außerhalb von 16 Bit"_s.arg(wVk));
    const auto wKey = static_cast<std::uint16_t>(wVk & 0xFFFF);
    KeyState_.KeyP(wKey, iFlags);
    if (fRelease || wShortcut_ == 0)
        return false;
    return (KeyState_.eShiftStateF(iFlags) & eHotkeyModifiers) == eShiftState_ && wKey == wShortcut_;
}
