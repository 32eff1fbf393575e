#include "platform/windows/WinTyping.h"

#include "platform/SysUtils.h"
#include "platform/WinErrorText.h"
#include "platform/windows/WinInputMark.h"
#include "platform/xkb/XkbVirtualKeys.h"

#include <windows.h>

#include <xkbcommon/xkbcommon.h>

#include <array>
#include <initializer_list>
#include <set>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

HKL xHklF(std::uintptr_t xLayout)
{
    return reinterpret_cast<HKL>(xLayout);
}

// The keys of the keypad (with or without NumLock) and the modifier and lock keys are not read:
// the planner types with the main block and presses its modifiers itself.
bool fReadScanF(std::uint16_t wScan)
{
    switch (wScan) {
    case 0x1D: // Ctrl
    case 0x2A: // left Shift
    case 0x36: // right Shift
    case 0x37: // keypad *
    case 0x38: // Alt
    case 0x3A: // Caps Lock
    case 0x45: // NumLock
    case 0x46: // Scroll Lock
        return false;
    default:
        return !(wScan >= 0x47 && wScan <= 0x53);
    }
}

// The key state of one level: none, Shift, AltGr (Ctrl+Alt), Shift+AltGr; Caps Lock on where
// asked.
std::array<BYTE, 256> KeyStateF(int iLevel, bool fCapsLock)
{
    std::array<BYTE, 256> State{};
    if (iLevel == 1 || iLevel == 3)
        State[VK_SHIFT] = State[VK_LSHIFT] = 0x80;
    if (iLevel >= 2)
        State[VK_CONTROL] = State[VK_LCONTROL] = State[VK_MENU] = State[VK_LMENU] = 0x80;
    if (fCapsLock)
        State[VK_CAPITAL] = 0x01;
    return State;
}

// What the key (vk, scan) types on a level: the character, 0 for none or more than one, -1 for a
// dead key. The keyboard state of the thread is not changed (flag 0x4); an accent that a system
// without that flag keeps waiting is taken off with Space, so it cannot reach the next answer.
int iCharOfKeyF(HKL xLayout, UINT iVk, UINT iScan, int iLevel, bool fCapsLock, char32_t& c)
{
    const std::array<BYTE, 256> State = KeyStateF(iLevel, fCapsLock);
    std::array<wchar_t, 8> sOut{};
    const int n = ToUnicodeEx(iVk, iScan, State.data(), sOut.data(), static_cast<int>(sOut.size()), 0x4, xLayout);
    c = 0;
    if (n < 0) {
        const std::array<BYTE, 256> None{};
        for (int i = 0; i < 4; ++i) {
            std::array<wchar_t, 8> sFlush{};
            if (ToUnicodeEx(VK_SPACE, 0x39, None.data(), sFlush.data(), static_cast<int>(sFlush.size()), 0x4,
                            xLayout) >= 0)
                break;
        }
        return -1;
    }
    if (n == 1) {
        c = static_cast<char32_t>(sOut[0]);
    } else if (n == 2 && QChar::isHighSurrogate(sOut[0]) && QChar::isLowSurrogate(sOut[1])) {
        c = QChar::surrogateToUcs4(sOut[0], sOut[1]);
    }
    return c != 0 ? 1 : 0;
}

// Control characters only from their own keys and only without modifiers.
bool fKeepCharF(char32_t c, int iLevel, UINT iVk)
{
    if (c >= 0x20 && c != 0x7F)
        return true;
    return iLevel == 0 && (iVk == VK_RETURN || iVk == VK_TAB) && (c == U'\r' || c == U'\t');
}

// The characters that are looked up with VkKeyScanExW when no key was found for them by their
// keys: what readings and their units are written with. A system that answers ToUnicodeEx only
// for some keys still types them.
std::vector<char32_t> LookedUpCharsF()
{
    std::vector<char32_t> Chars;
    for (char32_t c = 0x20; c <= 0x7E; ++c)
        Chars.push_back(c);
    for (char32_t c = 0xA0; c <= 0x17F; ++c)
        Chars.push_back(c);
    for (char32_t c = 0x2010; c <= 0x2044; ++c)
        Chars.push_back(c);
    Chars.push_back(0x20AC); // €
    Chars.push_back(0x2212); // minus sign
    return Chars;
}

} // namespace

std::vector<TWinKeyLevels> WindowsLayoutKeysF(std::uintptr_t iLayout)
{
    const HKL xLayout = xHklF(iLayout);
    std::vector<TWinKeyLevels> Keys;
    std::set<char32_t> Found;
    std::map<std::uint16_t, size_t> KeyOfScan;
    for (std::uint16_t wScan = 0x01; wScan <= 0x58; ++wScan) {
        if (!fReadScanF(wScan))
            continue;
        const UINT iVk = MapVirtualKeyExW(wScan, MAPVK_VSC_TO_VK, xLayout);
        if (iVk == 0)
            continue;
        TWinKeyLevels x;
        x.wScan = wScan;
        x.wVk = static_cast<std::uint16_t>(iVk);
        for (int iLevel = 0; iLevel < 4; ++iLevel) {
            char32_t c = 0;
            if (iCharOfKeyF(xLayout, iVk, wScan, iLevel, false, c) > 0 && fKeepCharF(c, iLevel, iVk))
                x.Chars[static_cast<size_t>(iLevel)] = c;
        }
        // A system that takes Ctrl+Alt only for control keys answers the base character again:
        // such a level types nothing of its own.
        for (size_t iLevel : {size_t{2}, size_t{3}}) {
            if (x.Chars[iLevel] == x.Chars[0] || x.Chars[iLevel] == x.Chars[1])
                x.Chars[iLevel] = 0;
        }
        char32_t cCaps = 0;
        if (x.Chars[0] != 0 && x.Chars[1] != 0 && x.Chars[0] != x.Chars[1] &&
            iCharOfKeyF(xLayout, iVk, wScan, 0, true, cCaps) > 0)
            x.fCapsLock = cCaps == x.Chars[1];
        if (x.Chars == std::array<char32_t, 4>{})
            continue;
        for (char32_t c : x.Chars)
            Found.insert(c);
        KeyOfScan[wScan] = Keys.size();
        Keys.push_back(x);
    }
    for (char32_t c : LookedUpCharsF()) {
        if (Found.contains(c))
            continue;
        const SHORT iKeyScan = VkKeyScanExW(static_cast<wchar_t>(c), xLayout);
        if (iKeyScan == -1)
            continue;
        const UINT iVk = static_cast<UINT>(iKeyScan) & 0xFF;
        const unsigned iMods = (static_cast<unsigned>(iKeyScan) >> 8) & 0xFF;
        int iLevel = -1;
        if ((iMods & ~1u) == 0)
            iLevel = (iMods & 1u) != 0 ? 1 : 0;
        else if ((iMods & ~1u) == 6)
            iLevel = (iMods & 1u) != 0 ? 3 : 2;
        if (iLevel < 0)
            continue;
        const auto wScan = static_cast<std::uint16_t>(MapVirtualKeyExW(iVk, MAPVK_VK_TO_VSC, xLayout));
        if (wScan == 0 || wScan > 0x58 || !fReadScanF(wScan))
            continue;
        // A dead key, or a key that the system says types something else, is not taken.
        char32_t cKey = 0;
        const int iAnswer = iCharOfKeyF(xLayout, iVk, wScan, iLevel, false, cKey);
        if (iAnswer < 0 || (iAnswer > 0 && cKey != c))
            continue;
        auto it = KeyOfScan.find(wScan);
        if (it == KeyOfScan.end()) {
            it = KeyOfScan.emplace(wScan, Keys.size()).first;
            Keys.push_back(TWinKeyLevels{wScan, {}, false, static_cast<std::uint16_t>(iVk)});
        }
        Keys[it->second].Chars[static_cast<size_t>(iLevel)] = c;
        if (Keys[it->second].wVk == 0)
            Keys[it->second].wVk = static_cast<std::uint16_t>(iVk);
        Found.insert(c);
    }
    return Keys;
}

QString sWindowsLayoutNameF(std::uintptr_t iLayout)
{
    const auto iLanguage = static_cast<unsigned>(iLayout & 0xFFFF);
    const auto iDevice = static_cast<unsigned>((iLayout >> 16) & 0xFFFF);
    if (iDevice == iLanguage)
        return u"%1"_s.arg(iLanguage, 8, 16, QChar(u'0')).toUpper();
    return u"%1%2"_s.arg(iDevice, 4, 16, QChar(u'0')).arg(iLanguage, 4, 16, QChar(u'0')).toUpper();
}

std::uintptr_t iForegroundLayoutF()
{
    const HWND xWindow = GetForegroundWindow();
    const DWORD iThread = xWindow != nullptr ? GetWindowThreadProcessId(xWindow, nullptr) : 0;
    return reinterpret_cast<std::uintptr_t>(GetKeyboardLayout(iThread));
}

TKeyboardView TWinTypingInjector::ReadKeyboardF()
{
    const std::uintptr_t iLayout = iForegroundLayoutF();
    if (iLayout == 0)
        throw Exception(u"Die Tastaturbelegung des Fensters im Vordergrund kann nicht gelesen werden"_s);
    sLayout_ = sWindowsLayoutNameF(iLayout);
    auto it = Layouts_.find(iLayout);
    if (it == Layouts_.end()) {
        ++iLayoutReadCount_;
        const std::vector<TWinKeyLevels> Keys = WindowsLayoutKeysF(iLayout);
        TLayout xNew;
        xNew.xKeymap = xWindowsLayoutKeymapF(Keys, u"Windows "_s + sLayout_);
        for (const TWinKeyLevels& x : Keys)
            xNew.VkOfEvdev.emplace(x.wScan, x.wVk);
        // The modifier keys the plan presses and releases (right Ctrl and right Alt by the
        // evdev codes of the extended keys).
        for (const auto& [wEvdev, wVk] :
             std::initializer_list<std::pair<std::uint16_t, std::uint16_t>>{{42, VK_LSHIFT},
                                                                            {54, VK_RSHIFT},
                                                                            {29, VK_LCONTROL},
                                                                            {97, VK_RCONTROL},
                                                                            {56, VK_LMENU},
                                                                            {100, VK_RMENU}})
            xNew.VkOfEvdev[wEvdev] = wVk;
        it = Layouts_.emplace(iLayout, std::move(xNew)).first;
    }
    xLayout_ = &it->second;
    TKeyboardView xView;
    xView.xKeymap = it->second.xKeymap;
    if ((GetKeyState(VK_CAPITAL) & 0x01) != 0)
        xView.iLockedMods = 1u << xkb_keymap_mod_get_index(xView.xKeymap.get(), XKB_MOD_NAME_CAPS);
    // The modifiers down now, by their keys' evdev codes (right Ctrl and right Alt are extended
    // keys). A key the user holds is released by the plan where a character does not need it.
    constexpr std::array<std::pair<int, std::uint16_t>, 6> Modifiers{{
        {VK_LSHIFT, 42},
        {VK_RSHIFT, 54},
        {VK_LCONTROL, 29},
        {VK_RCONTROL, 97},
        {VK_LMENU, 56},
        {VK_RMENU, 100},
    }};
    for (const auto& [iVk, wEvdev] : Modifiers) {
        if ((GetAsyncKeyState(iVk) & 0x8000) != 0)
            xView.HeldKeys.push_back(wEvdev);
    }
    return xView;
}

void TWinTypingInjector::SendEventsP(const TKeyEventList& Events)
{
    if (Events.empty())
        return;
    std::vector<INPUT> Inputs;
    Inputs.reserve(Events.size());
    for (const TKeyEvent& x : Events) {
        const std::uint16_t wCode = wScanCodeOfEvdevF(x.wScan);
        if (wCode == 0)
            throw Exception(u"Die Taste %1 hat unter Windows keinen Scancode"_s.arg(x.wScan));
        INPUT xInput{};
        xInput.type = INPUT_KEYBOARD;
        if (xLayout_ != nullptr) {
            const auto itVk = xLayout_->VkOfEvdev.find(x.wScan);
            xInput.ki.wVk = itVk != xLayout_->VkOfEvdev.end() ? itVk->second : 0;
        }
        xInput.ki.wScan = static_cast<WORD>(wCode & 0xFF);
        xInput.ki.dwFlags =
            KEYEVENTF_SCANCODE | ((wCode & 0x100) != 0 ? KEYEVENTF_EXTENDEDKEY : 0) | (x.fDown ? 0 : KEYEVENTF_KEYUP);
        xInput.ki.time = static_cast<DWORD>(x.iTimeMs);
        xInput.ki.dwExtraInfo = iTessaroInputMark;
        Inputs.push_back(xInput);
    }
    const UINT n = SendInput(static_cast<UINT>(Inputs.size()), Inputs.data(), sizeof(INPUT));
    if (n == 0)
        throw Exception(u"Windows nimmt die Tastendrücke nicht an: "_s + sWinErrorTextF(GetLastError()));
    if (n < Inputs.size())
        throw Exception(u"Windows nahm nur %1 von %2 Tastenereignissen an: "_s.arg(n).arg(Inputs.size()) +
                        sWinErrorTextF(GetLastError()));
}
