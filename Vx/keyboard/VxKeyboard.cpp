#include "Vx/keyboard/VxKeyboard.h"

#include "platform/VirtualKeys.h"

using namespace Qt::Literals::StringLiterals;

TShiftState eShiftStateHeld;
std::int32_t iKeystrokeMs = 0;

QString sShiftStateTextF(TShiftState eSS)
{
    QString s;
    if (eSS.testFlag(ssCtrl))
        s += u"CTRL "_s;
    if (eSS.testFlag(ssAlt))
        s += u"ALT "_s;
    if (eSS.testFlag(ssShift))
        s += u"SHIFT "_s;
    return s.trimmed();
}

TShiftState eVkScanShiftF(std::uint8_t b)
{
    TShiftState eSS;
    if (b & 0x01)
        eSS |= ssShift;
    if (b & 0x02)
        eSS |= ssCtrl;
    if (b & 0x04)
        eSS |= ssAlt;
    return eSS;
}

std::uint16_t wModifierVkF(TShiftState eSS)
{
    const TShiftState eKnown = eSS & (ssShift | ssCtrl | ssAlt);
    if (eKnown != eSS)
        return 0;
    if (eSS == TShiftState(ssShift))
        return VirtualKeys::VK_SHIFT;
    if (eSS == TShiftState(ssAlt))
        return VirtualKeys::VK_MENU;
    if (eSS == TShiftState(ssCtrl))
        return VirtualKeys::VK_LCONTROL;
    return 0;
}
