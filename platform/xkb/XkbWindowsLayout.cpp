#include "platform/xkb/XkbWindowsLayout.h"

#include "platform/KeyInjector.h"
#include "platform/SysUtils.h"

#include <xkbcommon/xkbcommon.h>

#include <array>
#include <set>

using namespace Qt::Literals::StringLiterals;

namespace {

// The modifier keys the planner presses and releases, with the evdev codes of their keys.
struct TModifierKey
{
    const char* sName;
    std::uint16_t wEvdev;
    const char* sSym;
    const char* sMod;
};
constexpr std::array<TModifierKey, 6> ModifierKeys{{
    {"LFSH", 42, "Shift_L", "Shift"},
    {"RTSH", 54, "Shift_R", "Shift"},
    {"LCTL", 29, "Control_L", "Control"},
    {"RCTL", 97, "Control_R", "Control"},
    {"LALT", 56, "Alt_L", "Mod1"},
    {"RALT", 100, "Alt_R", "Mod1"},
}};

bool fModifierScanF(std::uint16_t wScan)
{
    for (const TModifierKey& x : ModifierKeys) {
        if (x.wEvdev == wScan)
            return true;
    }
    return false;
}

QString sKeyNameF(std::uint16_t wScan)
{
    return u"<S%1>"_s.arg(wScan, 2, 16, QChar(u'0')).toUpper();
}

QString sSymF(char32_t c)
{
    if (c == 0)
        return u"NoSymbol"_s;
    const xkb_keysym_t iSym = xkb_utf32_to_keysym(c);
    std::array<char, 64> sName{};
    if (iSym == XKB_KEY_NoSymbol || xkb_keysym_get_name(iSym, sName.data(), sName.size()) <= 0)
        return u"NoSymbol"_s;
    return QString::fromLatin1(sName.data());
}

// A name for the keymap's text: quotes and backslashes would end it early.
QString sQuotedF(const QString& s)
{
    QString sOut = s;
    sOut.replace(u'\\', u' ').replace(u'"', u'\'');
    return u"\""_s + sOut + u"\""_s;
}

struct TKeymapUnref
{
    void operator()(xkb_keymap* x) const { xkb_keymap_unref(x); }
};
struct TContextUnref
{
    void operator()(xkb_context* x) const { xkb_context_unref(x); }
};

} // namespace

QString sWindowsLayoutKeymapTextF(const std::vector<TWinKeyLevels>& Keys, const QString& sName)
{
    // Keys of the main block only, the first entry of a scan code wins.
    std::vector<const TWinKeyLevels*> Used;
    std::set<std::uint16_t> Seen;
    for (const TWinKeyLevels& x : Keys) {
        if (x.wScan == 0 || x.wScan > 0x7F || fModifierScanF(x.wScan) || !Seen.insert(x.wScan).second)
            continue;
        Used.push_back(&x);
    }

    QString sCodes = u"xkb_keycodes \"windows\" {\n    minimum = 8;\n    maximum = 255;\n"_s;
    for (const TWinKeyLevels* x : Used)
        sCodes += u"    %1 = %2;\n"_s.arg(sKeyNameF(x->wScan)).arg(x->wScan + iXKeycodeOffset);
    for (const TModifierKey& x : ModifierKeys)
        sCodes += u"    <%1> = %2;\n"_s.arg(QString::fromLatin1(x.sName)).arg(x.wEvdev + iXKeycodeOffset);
    sCodes += u"};\n"_s;

    // Ctrl+Alt selects the third level, as on Windows; Caps Lock acts like Shift on the keys that
    // say so.
    const QString sTypes = uR"(xkb_types "windows" {
    type "ONE_LEVEL" {
        modifiers = none;
        level_name[Level1] = "Any";
    };
    type "WINDOWS" {
        modifiers = Shift+Control+Mod1;
        map[Shift] = Level2;
        map[Control+Mod1] = Level3;
        map[Shift+Control+Mod1] = Level4;
        level_name[Level1] = "Base";
        level_name[Level2] = "Shift";
        level_name[Level3] = "AltGr";
        level_name[Level4] = "Shift AltGr";
    };
    type "WINDOWS_CAPS" {
        modifiers = Shift+Lock+Control+Mod1;
        map[Shift] = Level2;
        map[Lock] = Level2;
        map[Shift+Lock] = Level1;
        map[Control+Mod1] = Level3;
        map[Lock+Control+Mod1] = Level3;
        map[Shift+Control+Mod1] = Level4;
        map[Shift+Lock+Control+Mod1] = Level4;
        level_name[Level1] = "Base";
        level_name[Level2] = "Shift";
        level_name[Level3] = "AltGr";
        level_name[Level4] = "Shift AltGr";
    };
};
)"_s;
    const QString sCompat = uR"(xkb_compat "windows" {
    interpret Any+AnyOf(all) {
        action = SetMods(modifiers = modMapMods, clearLocks);
    };
};
)"_s;

    QString sSymbols = u"xkb_symbols \"windows\" {\n    name[Group1] = %1;\n"_s.arg(sQuotedF(sName));
    for (const TWinKeyLevels* x : Used) {
        sSymbols += u"    key %1 { type = \"%2\", symbols[Group1] = [ %3, %4, %5, %6 ] };\n"_s.arg(
            sKeyNameF(x->wScan), x->fCapsLock ? u"WINDOWS_CAPS"_s : u"WINDOWS"_s, sSymF(x->Chars[0]),
            sSymF(x->Chars[1]), sSymF(x->Chars[2]), sSymF(x->Chars[3]));
    }
    for (const TModifierKey& x : ModifierKeys) {
        sSymbols += u"    key <%1> { type = \"ONE_LEVEL\", symbols[Group1] = [ %2 ] };\n"_s.arg(
            QString::fromLatin1(x.sName), QString::fromLatin1(x.sSym));
    }
    for (const TModifierKey& x : ModifierKeys) {
        sSymbols += u"    modifier_map %1 { <%2> };\n"_s.arg(QString::fromLatin1(x.sMod), QString::fromLatin1(x.sName));
    }
    sSymbols += u"};\n"_s;

    return u"xkb_keymap {\n"_s + sCodes + sTypes + sCompat + sSymbols + u"};\n"_s;
}

std::shared_ptr<xkb_keymap> xWindowsLayoutKeymapF(const std::vector<TWinKeyLevels>& Keys, const QString& sName)
{
    // No include path: the keymap is complete in itself, and a Windows PC has no XKB data.
    const auto eFlags =
        static_cast<xkb_context_flags>(XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
    const std::unique_ptr<xkb_context, TContextUnref> xContext(xkb_context_new(eFlags));
    if (!xContext)
        throw Exception(u"Die Tastaturbelegung „%1“ kann nicht gelesen werden (xkbcommon)"_s.arg(sName));
    const QByteArray sText = sWindowsLayoutKeymapTextF(Keys, sName).toUtf8();
    xkb_keymap* xKeymap = xkb_keymap_new_from_string(xContext.get(), sText.constData(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                     XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (xKeymap == nullptr)
        throw Exception(u"Die Tastaturbelegung „%1“ ergibt keine gültige Tastenbelegung"_s.arg(sName));
    return std::shared_ptr<xkb_keymap>(xKeymap, TKeymapUnref());
}
