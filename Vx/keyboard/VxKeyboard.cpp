#include "Vx/keyboard/VxKeyboard.h"

#include "Vx/core/VxConsole.h"
#include "platform/SysUtils.h"
#include "platform/VirtualKeys.h"
#include "platform/xkb/XkbVirtualKeys.h"

#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <array>
#include <bit>
#include <optional>
#include <tuple>
#include <unordered_map>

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
    if (eSS == TShiftState(ssShift))
        return VirtualKeys::VK_SHIFT;
    if (eSS == TShiftState(ssAlt))
        return VirtualKeys::VK_MENU;
    if (eSS == TShiftState(ssCtrl))
        return VirtualKeys::VK_LCONTROL;
    return 0;
}

namespace {

bool fKeypadSymF(xkb_keysym_t iSym)
{
    return iSym >= XKB_KEY_KP_Space && iSym <= XKB_KEY_KP_Equal;
}

// The modifiers the synthesis presses and releases, in the order it adjusts them.
struct TModifierKey
{
    TShiftStateFlag eFlag;
    std::uint16_t wScan; // the key pressed when the synthesis needs the modifier itself
};
constexpr std::array<TModifierKey, 4> ModifierKeys{{
    {ssShift, KeyCodes::wLeftShift},
    {ssCtrl, KeyCodes::wLeftCtrl},
    {ssAlt, KeyCodes::wLeftAlt},
    {ssAltGr, KeyCodes::wRightAlt},
}};

// The modifier a key is, by its first-level symbol; no flag for ordinary keys.
TShiftState eModifierOfSymF(xkb_keysym_t iSym)
{
    switch (iSym) {
    case XKB_KEY_Shift_L:
    case XKB_KEY_Shift_R:
        return ssShift;
    case XKB_KEY_Control_L:
    case XKB_KEY_Control_R:
        return ssCtrl;
    case XKB_KEY_Alt_L:
    case XKB_KEY_Alt_R:
    case XKB_KEY_Meta_L:
    case XKB_KEY_Meta_R:
        return ssAlt;
    case XKB_KEY_ISO_Level3_Shift:
        return ssAltGr;
    default:
        return {};
    }
}

QString sCharTextF(char32_t c)
{
    const QString sHex = u"U+%1"_s.arg(static_cast<uint>(c), 4, 16, QChar(u'0')).toUpper();
    if (c < 0x20 || c == 0x7F || c > 0x10FFFF)
        return sHex;
    return u"„"_s + QString::fromUcs4(&c, 1) + u"“ ("_s + sHex + u")"_s;
}

// Looks up keys and levels on one layout of one keymap with the locked modifiers of one
// moment. Built once for the keymap, layout and locks of the keyboard and kept while they stay
// (KeymapViewF): the keys of a character are looked up once, not at every reading.
class TKeymapView
{
public:
    explicit TKeymapView(const TKeyboardView& xView)
        : xKeymapHeld_(xView.xKeymap), xKeymap_(xView.xKeymap.get()), iLayout_(xView.iLayout),
          iLockedMods_(xView.iLockedMods), xLayouts_(xKeymap_, iLayout_)
    {
        if (xKeymap_ == nullptr)
            throw Exception(u"Keine Tastaturbelegung zum Tippen vorhanden"_s);
        iShiftMask_ = iMaskF(XKB_MOD_NAME_SHIFT);
        iCtrlMask_ = iMaskF(XKB_MOD_NAME_CTRL);
        iAltMask_ = iMaskF(XKB_MOD_NAME_ALT);
        // LevelThree is bound to Mod5 by every layout that has a third level.
        iLevel3Mask_ = iMaskF("Mod5");
        // A key that sends ISO_Level3_Shift; right Alt is the usual one.
        for (xkb_keycode_t iKey : {KeyCodes::wRightAlt + iXKeycodeOffset, 92u}) {
            if (iFirstSymF(iKey) == XKB_KEY_ISO_Level3_Shift) {
                wLevel3Scan_ = static_cast<std::uint16_t>(iKey - iXKeycodeOffset);
                break;
            }
        }
        if (wLevel3Scan_ == 0) {
            for (xkb_keycode_t iKey = iFirstKeycodeF(); iKey <= iLastKeycodeF(); ++iKey) {
                if (iFirstSymF(iKey) == XKB_KEY_ISO_Level3_Shift) {
                    wLevel3Scan_ = static_cast<std::uint16_t>(iKey - iXKeycodeOffset);
                    break;
                }
            }
        }
    }

    struct TStroke
    {
        std::uint16_t wScan = 0;
        TShiftState eNeeded;
    };

    // The key and modifiers that type the character c: keys of the main block before the
    // keypad, fewer modifiers first, lower levels first. Only Shift, Ctrl, Alt and AltGr are
    // pressed; levels that need Lock, NumLock or other modifiers are not used (the synthesis
    // does not toggle lock state), and the locks the user set are taken into account.
    std::optional<TStroke> StrokeOfCharF(char32_t c) const
    {
        if (const auto it = Strokes_.find(c); it != Strokes_.end())
            return it->second;
        return Strokes_[c] = StrokeLookedUpF(c);
    }

    // Whether this view answers for the keyboard xView: the same keymap (held here, so it
    // cannot be another one at the same address), layout and locks.
    bool fForF(const TKeyboardView& xView) const
    {
        return xView.xKeymap == xKeymapHeld_ && xView.iLayout == iLayout_ && xView.iLockedMods == iLockedMods_;
    }

    // The first-level symbol of the key with the evdev code wScan on the active layout.
    xkb_keysym_t iSymOfScanF(std::uint16_t wScan) const { return iFirstSymF(wScan + iXKeycodeOffset); }

    std::uint16_t wLevel3ScanF() const { return wLevel3Scan_; }

    QString sLayoutNameF() const
    {
        if (iLayout_ >= xkb_keymap_num_layouts(xKeymap_))
            return {};
        const char* s = xkb_keymap_layout_get_name(xKeymap_, iLayout_);
        return s == nullptr ? QString() : QString::fromUtf8(s);
    }

private:
    std::optional<TStroke> StrokeLookedUpF(char32_t c) const
    {
        IndexLevelsP();
        const xkb_keysym_t iWanted = xkb_utf32_to_keysym(c);
        std::optional<TStroke> xBest;
        std::tuple<bool, int, xkb_level_index_t, xkb_keycode_t> Rank{};
        const auto [itFirst, itEnd] = std::equal_range(Levels_.begin(), Levels_.end(), TLevel{c, 0, 0, 0, false},
                                                       [](const TLevel& a, const TLevel& b) { return a.c < b.c; });
        for (auto it = itFirst; it != itEnd; ++it) {
            // Control characters only from their own keys (Return, not KP_Enter or Ctrl+M).
            if (c < 0x20 && it->iSym != iWanted)
                continue;
            const std::optional<TShiftState> eNeeded = eNeededForLevelF(it->iKey, it->iLevel);
            if (!eNeeded)
                continue;
            const auto RankNew = std::make_tuple(it->fKeypad, std::popcount(static_cast<unsigned>(eNeeded->toInt())),
                                                 it->iLevel, it->iKey);
            if (!xBest || RankNew < Rank) {
                xBest = TStroke{static_cast<std::uint16_t>(it->iKey - iXKeycodeOffset), *eNeeded};
                Rank = RankNew;
            }
        }
        return xBest;
    }

    xkb_mod_mask_t iMaskF(const char* sName) const
    {
        const xkb_mod_index_t i = xkb_keymap_mod_get_index(xKeymap_, sName);
        return i == XKB_MOD_INVALID ? 0 : (xkb_mod_mask_t{1} << i);
    }

    xkb_mod_mask_t iMaskOfShiftF(TShiftState eSS) const
    {
        xkb_mod_mask_t iMask = 0;
        if (eSS.testFlag(ssShift))
            iMask |= iShiftMask_;
        if (eSS.testFlag(ssCtrl))
            iMask |= iCtrlMask_;
        if (eSS.testFlag(ssAlt))
            iMask |= iAltMask_;
        if (eSS.testFlag(ssAltGr))
            iMask |= iLevel3Mask_;
        return iMask;
    }

    // The fewest modifiers the synthesis can press that select iLevel of iKey while the
    // server's locked modifiers (Caps Lock, NumLock) stay as they are: with Caps Lock on, a
    // small letter needs Shift. None when only other modifiers would select the level.
    std::optional<TShiftState> eNeededForLevelF(xkb_keycode_t iKey, xkb_level_index_t iLevel) const
    {
        if (!xState_)
            xState_.reset(xkb_state_new(xKeymap_));
        if (!xState_)
            return std::nullopt;
        static const std::array<TShiftState, 16> Combos = [] {
            std::array<TShiftState, 16> x{};
            const std::array<TShiftStateFlag, 4> Flags{ssShift, ssAlt, ssCtrl, ssAltGr};
            for (unsigned i = 0; i < 16; ++i) {
                for (unsigned b = 0; b < 4; ++b) {
                    if ((i & (1u << b)) != 0)
                        x[i] |= Flags[b];
                }
            }
            std::stable_sort(x.begin(), x.end(), [](TShiftState a, TShiftState b) {
                return std::popcount(static_cast<unsigned>(a.toInt())) <
                       std::popcount(static_cast<unsigned>(b.toInt()));
            });
            return x;
        }();
        const xkb_layout_index_t iLayout = iLayoutOfKeyF(iKey);
        for (const TShiftState eTry : Combos) {
            if (eTry.testFlag(ssAltGr) && wLevel3Scan_ == 0)
                continue;
            const xkb_mod_mask_t iMask = iMaskOfShiftF(eTry);
            if (eTry && iMask == 0)
                continue;
            xkb_state_update_mask(xState_.get(), iMask, 0, iLockedMods_, 0, 0, iLayout_);
            if (xkb_state_key_get_level(xState_.get(), iKey, iLayout) == iLevel)
                return eTry;
        }
        return std::nullopt;
    }

    // Keys with fewer layouts than the active index follow the keymap's own rule.
    xkb_layout_index_t iLayoutOfKeyF(xkb_keycode_t iKey) const { return xLayouts_.iLayoutOfKeyF(iKey); }

    xkb_keysym_t iFirstSymF(xkb_keycode_t iKey) const
    {
        const xkb_layout_index_t iLayout = iLayoutOfKeyF(iKey);
        if (iLayout == XKB_LAYOUT_INVALID)
            return XKB_KEY_NoSymbol;
        const xkb_keysym_t* Syms = nullptr;
        if (xkb_keymap_key_get_syms_by_level(xKeymap_, iKey, iLayout, 0, &Syms) < 1)
            return XKB_KEY_NoSymbol;
        return Syms[0];
    }

    // One entry per key level of the active layout that gives exactly one symbol with a
    // character, sorted by the character: one pass over the keymap per text instead of one
    // per character.
    struct TLevel
    {
        char32_t c;
        xkb_keysym_t iSym;
        xkb_keycode_t iKey;
        xkb_level_index_t iLevel;
        bool fKeypad;
    };

    // The keys the synthesis may press: the keymap's own range, within the codes an X client
    // can receive. A Wayland compositor's keymap goes beyond 255 (EuroSign on a key of its own
    // at 443), but a window of XWayland never gets such a key, and which kind of window has the
    // focus is not known on Wayland; codes below the evdev offset name no key that can be sent.
    static constexpr xkb_keycode_t iLastXKeycode = 255;
    xkb_keycode_t iFirstKeycodeF() const { return std::max(xkb_keymap_min_keycode(xKeymap_), iXKeycodeOffset); }
    xkb_keycode_t iLastKeycodeF() const { return std::min(xkb_keymap_max_keycode(xKeymap_), iLastXKeycode); }

    void IndexLevelsP() const
    {
        if (fIndexed_)
            return;
        fIndexed_ = true;
        for (xkb_keycode_t iKey = iFirstKeycodeF(); iKey <= iLastKeycodeF(); ++iKey) {
            const xkb_layout_index_t iLayout = iLayoutOfKeyF(iKey);
            if (iLayout == XKB_LAYOUT_INVALID)
                continue;
            const bool fKeypad = fKeypadSymF(iFirstSymF(iKey));
            const xkb_level_index_t nLevels = xkb_keymap_num_levels_for_key(xKeymap_, iKey, iLayout);
            for (xkb_level_index_t iLevel = 0; iLevel < nLevels; ++iLevel) {
                const xkb_keysym_t* Syms = nullptr;
                if (xkb_keymap_key_get_syms_by_level(xKeymap_, iKey, iLayout, iLevel, &Syms) != 1)
                    continue;
                const char32_t c = xkb_keysym_to_utf32(Syms[0]);
                if (c != 0)
                    Levels_.push_back(TLevel{c, Syms[0], iKey, iLevel, fKeypad});
            }
        }
        std::stable_sort(Levels_.begin(), Levels_.end(), [](const TLevel& a, const TLevel& b) { return a.c < b.c; });
    }

    struct TStateUnref
    {
        void operator()(xkb_state* x) const { xkb_state_unref(x); }
    };

    std::shared_ptr<xkb_keymap> xKeymapHeld_;
    xkb_keymap* xKeymap_;
    xkb_layout_index_t iLayout_;
    xkb_mod_mask_t iLockedMods_;
    TXkbKeyLayouts xLayouts_;
    mutable std::unique_ptr<xkb_state, TStateUnref> xState_;
    mutable bool fIndexed_ = false;
    mutable std::vector<TLevel> Levels_;
    mutable std::unordered_map<char32_t, std::optional<TStroke>> Strokes_;
    xkb_mod_mask_t iShiftMask_ = 0;
    xkb_mod_mask_t iCtrlMask_ = 0;
    xkb_mod_mask_t iAltMask_ = 0;
    xkb_mod_mask_t iLevel3Mask_ = 0;
    std::uint16_t wLevel3Scan_ = 0;
};

// The view of the keyboard xView, the one of the call before while its keymap, layout and locks
// hold. One per thread: a view is not shared between threads.
const TKeymapView& KeymapViewF(const TKeyboardView& xView)
{
    thread_local std::unique_ptr<TKeymapView> xLast;
    if (!xLast || !xLast->fForF(xView))
        xLast = std::make_unique<TKeymapView>(xView);
    return *xLast;
}

// Builds the event list of one text; eHeld_ follows the list.
class TPlanner
{
public:
    TPlanner(const TKeyboardView& xView, std::int32_t iTimeMs) : xKeys_(KeymapViewF(xView)), iTimeMs_(iTimeMs)
    {
        for (std::uint16_t wScan : xView.HeldKeys) {
            const TShiftState eMod = eModifierOfSymF(xKeys_.iSymOfScanF(wScan));
            for (size_t i = 0; i < ModifierKeys.size(); ++i) {
                if (eMod.testFlag(ModifierKeys[i].eFlag)) {
                    HeldScans_[i].push_back(wScan);
                    eHeld_ |= ModifierKeys[i].eFlag;
                }
            }
        }
    }

    const TKeymapView& KeysF() const { return xKeys_; }

    void AddKeyEventP(std::uint16_t wScan, bool fDown)
    {
        if (iTimeMs_ < 0)
            throw ERangeError(u"Der Zeitstempel %1 des Tastendrucks ist negativ"_s.arg(iTimeMs_));
        Events_.push_back(TKeyEvent{wScan, fDown, iTimeMs_});
    }

    // Presses what eNeeded adds and releases what it drops, in the order Shift, Ctrl, Alt,
    // AltGr. A modifier the user holds is released on every key that holds it.
    void SyncModifierP(TShiftState eNeeded)
    {
        for (size_t i = 0; i < ModifierKeys.size(); ++i) {
            const TShiftStateFlag eFlag = ModifierKeys[i].eFlag;
            const bool fNeeded = eNeeded.testFlag(eFlag);
            const bool fHeld = eHeld_.testFlag(eFlag);
            if (fNeeded && !fHeld) {
                AddKeyEventP(wPressScanF(i), true);
            } else if (!fNeeded && fHeld) {
                ReleaseP(i);
            }
        }
        eHeld_ = eNeeded;
    }

    // Releases every modifier the plan still holds.
    void ReleaseHeldP()
    {
        for (size_t i = 0; i < ModifierKeys.size(); ++i) {
            if (eHeld_.testFlag(ModifierKeys[i].eFlag))
                ReleaseP(i);
        }
        eHeld_ = {};
    }

    TKeyPlan TakePlanF() { return TKeyPlan{std::move(Events_), eHeld_}; }

private:
    std::uint16_t wPressScanF(size_t i) const
    {
        return ModifierKeys[i].eFlag == ssAltGr ? xKeys_.wLevel3ScanF() : ModifierKeys[i].wScan;
    }

    void ReleaseP(size_t i)
    {
        if (HeldScans_[i].empty()) {
            AddKeyEventP(wPressScanF(i), false);
            return;
        }
        for (std::uint16_t wScan : HeldScans_[i])
            AddKeyEventP(wScan, false);
        // Once released, a later need presses the modifier's own key.
        HeldScans_[i].clear();
    }

    const TKeymapView& xKeys_;
    std::int32_t iTimeMs_;
    std::array<std::vector<std::uint16_t>, ModifierKeys.size()> HeldScans_;
    TShiftState eHeld_;
    TKeyEventList Events_;
};

std::shared_ptr<TKeyInjector> xInjector;

} // namespace

TKeyPlan PlanStringF(const TKeyboardView& xView, const QString& sSend, bool fExtended, std::int32_t iTimeMs)
{
    TPlanner xPlan(xView, iTimeMs);
    bool fCommand = false;
    for (qsizetype i = 0; i < sSend.size(); ++i) {
        const QChar ch = sSend.at(i);
        char32_t c = ch.unicode();
        if (ch.isHighSurrogate() && i + 1 < sSend.size() && sSend.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(ch, sSend.at(i + 1));
            ++i;
        }
        if (fExtended && c == U'~') {
            fCommand = true;
            continue;
        }
        if (fCommand) {
            fCommand = false;
            const char32_t cUpper = (c >= U'a' && c <= U'z') ? c - (U'a' - U'A') : c;
            switch (cUpper) {
            case U'A':
                xPlan.AddKeyEventP(KeyCodes::wLeftAlt, true);
                continue;
            case U'B':
                xPlan.AddKeyEventP(KeyCodes::wLeftAlt, false);
                continue;
            case U'C':
                xPlan.AddKeyEventP(KeyCodes::wLeftCtrl, true);
                continue;
            case U'D':
                xPlan.AddKeyEventP(KeyCodes::wLeftCtrl, false);
                continue;
            case U'S':
                xPlan.AddKeyEventP(KeyCodes::wLeftShift, true);
                continue;
            case U'T':
                xPlan.AddKeyEventP(KeyCodes::wLeftShift, false);
                continue;
            default:
                break;
            }
        }
        const bool fSurrogate = QChar::isSurrogate(c);
        const auto xStroke = fSurrogate ? std::nullopt : xPlan.KeysF().StrokeOfCharF(c);
        if (!xStroke) {
            const QString sLayout = xPlan.KeysF().sLayoutNameF();
            throw ERangeError(u"Das Zeichen %1 kann auf der Tastaturbelegung „%2“ nicht getippt werden"_s.arg(
                sCharTextF(c), sLayout.isEmpty() ? u"ohne Namen"_s : sLayout));
        }
        if (!fExtended)
            xPlan.SyncModifierP(xStroke->eNeeded);
        xPlan.AddKeyEventP(xStroke->wScan, true);
        xPlan.AddKeyEventP(xStroke->wScan, false);
    }
    xPlan.ReleaseHeldP();
    return xPlan.TakePlanF();
}

std::uint16_t wScanOfVirtualKeyF(const TKeyboardView& xView, std::uint16_t wVk)
{
    if (xView.xKeymap == nullptr)
        return 0;
    const xkb_keycode_t iKey = iKeycodeOfVirtualKeyF(xView.xKeymap.get(), wVk, xView.iLayout);
    return iKey < iXKeycodeOffset ? 0 : static_cast<std::uint16_t>(iKey - iXKeycodeOffset);
}

QString sLayoutNameF(const TKeyboardView& xView)
{
    return KeymapViewF(xView).sLayoutNameF();
}

bool fKeyDownF(std::uint16_t wVk)
{
    const TKeyboardView xView = TVxKeyboard::InjectorF().ReadKeyboardF();
    const TKeymapView& xKeys = KeymapViewF(xView);
    TShiftState eWanted;
    if (wVk == VirtualKeys::VK_SHIFT)
        eWanted = ssShift;
    else if (wVk == VirtualKeys::VK_CONTROL)
        eWanted = ssCtrl;
    else if (wVk == VirtualKeys::VK_MENU)
        eWanted = ssAlt;
    const std::uint16_t wScan = eWanted ? 0 : wScanOfVirtualKeyF(xView, wVk);
    for (std::uint16_t wHeld : xView.HeldKeys) {
        if (eWanted ? (eModifierOfSymF(xKeys.iSymOfScanF(wHeld)) & eWanted) != 0 : wHeld == wScan && wScan != 0)
            return true;
    }
    return false;
}

void TVxKeyboard::SendString(const QString& sSend, bool fExtended)
{
    if (sSend.isEmpty())
        return;
    SendString(InjectorF(), sSend, fExtended);
}

void TVxKeyboard::SendString(TKeyInjector& xInj, const QString& sSend, bool fExtended)
{
    if (sSend.isEmpty())
        return;
    const TKeyPlan xPlan = PlanStringF(xInj.ReadKeyboardF(), sSend, fExtended, iKeystrokeMs);
    eShiftStateHeld = xPlan.eShiftStateHeld;
    if (!xPlan.Events.empty())
        xInj.SendEventsP(xPlan.Events);
}

void TVxKeyboard::SendVirtualKey(std::uint16_t wVk, bool fDown)
{
    if (iKeystrokeMs < 0)
        throw ERangeError(u"Der Zeitstempel %1 des Tastendrucks ist negativ"_s.arg(iKeystrokeMs));
    TKeyInjector& xInj = InjectorF();
    const std::uint16_t wScan = wScanOfVirtualKeyF(xInj.ReadKeyboardF(), wVk);
    if (wScan == 0)
        throw ERangeError(
            u"The virtual key 0x%1 has no key on the active keyboard layout"_s.arg(wVk, 2, 16, QChar(u'0')));
    xInj.SendEventsP({TKeyEvent{wScan, fDown, iKeystrokeMs}});
}

QString TVxKeyboard::GetKeyboardLayoutName()
{
    try {
        const QString s = sLayoutNameF(InjectorF().ReadKeyboardF());
        return s.isEmpty() ? u"?"_s : s;
    } catch (const Exception&) {
        return u"?"_s;
    }
}

void TVxKeyboard::SetInjectorP(std::shared_ptr<TKeyInjector> xNew)
{
    xInjector = std::move(xNew);
}

TKeyInjector& TVxKeyboard::InjectorF()
{
    if (!xInjector)
        throw EOwnUnexpected(
            u"No typing backend is set: the program hands one to TVxKeyboard::SetInjectorP before it types"_s);
    return *xInjector;
}
