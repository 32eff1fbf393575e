#pragma once
// A typing backend for tests: the keyboard is an xkbcommon keymap compiled offline from
// xkb-data (no X server), and every batch of events is recorded instead of injected.

#include "platform/KeyInjector.h"
#include "platform/SysUtils.h"

#include <xkbcommon/xkbcommon.h>

#include <QString>
#include <string>
#include <vector>

// The keyboard of the layouts sLayouts ("de", "us", "de,us") on a pc105 keyboard with evdev
// key codes, as the X server would report it. Raises Exception when xkb-data lacks them.
inline TKeyboardView xOfflineKeyboardViewF(const std::string& sLayouts, std::vector<std::uint16_t> HeldKeys = {},
                                           std::uint32_t iLayout = 0)
{
    xkb_context* xContext = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    if (xContext == nullptr)
        throw Exception(QStringLiteral("Cannot create an xkbcommon context"));
    const xkb_rule_names Names{"evdev", "pc105", sLayouts.c_str(), "", ""};
    xkb_keymap* xKeymap = xkb_keymap_new_from_names(xContext, &Names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    xkb_context_unref(xContext);
    if (xKeymap == nullptr)
        throw Exception(QStringLiteral("Cannot compile the keymap for the layouts ") +
                        QString::fromStdString(sLayouts));
    TKeyboardView xView;
    xView.xKeymap.reset(xKeymap, &xkb_keymap_unref);
    xView.iLayout = iLayout;
    xView.HeldKeys = std::move(HeldKeys);
    return xView;
}

// The keyboard of a keymap written out in the XKB text format (for keymaps that xkb-data has
// no layout for). Raises Exception when the text does not compile.
inline TKeyboardView xKeyboardViewOfKeymapTextF(const char* sKeymap, std::uint32_t iLayout = 0)
{
    xkb_context* xContext = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    if (xContext == nullptr)
        throw Exception(QStringLiteral("Cannot create an xkbcommon context"));
    xkb_keymap* xKeymap =
        xkb_keymap_new_from_string(xContext, sKeymap, XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    xkb_context_unref(xContext);
    if (xKeymap == nullptr)
        throw Exception(QStringLiteral("Cannot compile the keymap text"));
    TKeyboardView xView;
    xView.xKeymap.reset(xKeymap, &xkb_keymap_unref);
    xView.iLayout = iLayout;
    return xView;
}

class TRecordingKeyInjector final : public TKeyInjector
{
public:
    explicit TRecordingKeyInjector(TKeyboardView xKeyboard) : xView(std::move(xKeyboard)) {}

    TKeyboardView ReadKeyboardF() override
    {
        ++iReads;
        if (fFailRead)
            throw Exception(QStringLiteral("keyboard cannot be read (test)"));
        return xView;
    }

    void SendEventsP(const TKeyEventList& Events) override
    {
        if (fFailSend)
            throw Exception(QStringLiteral("injection failed (test)"));
        Sent.push_back(Events);
    }

    TKeyboardView xView;
    std::vector<TKeyEventList> Sent; // one entry per batch
    int iReads = 0;
    bool fFailRead = false;
    bool fFailSend = false;
};
