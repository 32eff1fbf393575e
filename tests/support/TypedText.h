#pragma once
// The text that lists of key events type on a keyboard: what a focused window would get from
// them, for tests that check the typing without a window.

#include "platform/KeyInjector.h"

#include <QString>
#include <xkbcommon/xkbcommon.h>

#include <vector>

namespace TestSupport {

inline QString sTypedTextF(const TKeyboardView& xView, const std::vector<TKeyEventList>& Batches)
{
    xkb_state* xState = xkb_state_new(xView.xKeymap.get());
    QString sText;
    for (const TKeyEventList& Events : Batches)
        for (const TKeyEvent& e : Events) {
            const xkb_keycode_t iCode = e.wScan + 8u;
            if (e.fDown) {
                char s[16] = {};
                xkb_state_key_get_utf8(xState, iCode, s, sizeof s);
                sText += QString::fromUtf8(s);
            }
            xkb_state_update_key(xState, iCode, e.fDown ? XKB_KEY_DOWN : XKB_KEY_UP);
        }
    xkb_state_unref(xState);
    return sText;
}

} // namespace TestSupport
