// The hotkey in the desktop's shortcut notation, as the GlobalShortcuts portal is asked for it:
// modifiers in a fixed order, keysym names (lower-case letters, keypad digits apart from the
// digit row, the ends of the function keys), and nothing for a key without a name there.

#include "platform/VirtualKeys.h"
#include "platform/portal/GlobalShortcuts.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace VirtualKeys;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

struct TTriggerCase
{
    TShiftState eShiftState;
    std::uint16_t wVk;
    QString sTrigger;
};

TEST(XdgTrigger, HotkeysInTheDesktopsNotation)
{
    const TTriggerCase Cases[] = {
        {ssCtrl | ssShift, VK_F9, u"CTRL+SHIFT+F9"_s},
        {{}, VK_F1, u"F1"_s},
        {{}, VK_F24, u"F24"_s},
        {ssShift | ssAlt | ssCtrl, VK_A + 12, u"CTRL+ALT+SHIFT+m"_s},
        {ssAlt, VK_0 + 7, u"ALT+7"_s},
        {ssCtrl, VK_NUMPAD0 + 7, u"CTRL+KP_7"_s},
        {{}, VK_RETURN, u"Return"_s},
        {{}, VK_SPACE, u"space"_s},
        {ssCtrl, VK_PRIOR, u"CTRL+Prior"_s},
        {{}, VK_DIVIDE, u"KP_Divide"_s},
        {ssCtrl, VK_OEM_MINUS, u"CTRL+minus"_s},
        {{}, VK_OEM_102, u"less"_s},
        // the mouse-button flags and AltGr are no modifiers of a shortcut
        {ssLeft | ssAltGr | ssCtrl, VK_F5, u"CTRL+F5"_s},
        // nothing proposed: no hotkey, a modifier alone, a key without a keysym name here
        {ssCtrl, 0, QString()},
        {ssCtrl, VK_SHIFT, QString()},
        {{}, 0xFF, QString()},
    };
    for (const TTriggerCase& c : Cases) {
        SCOPED_TRACE(c.sTrigger.toStdString());
        EXPECT_EQ(sXdgTriggerF(c.eShiftState, c.wVk), c.sTrigger);
    }
}

} // namespace
