#pragma once
// The Windows way's key source: every key press and release of the desktop through a low-level
// keyboard hook of the system (WH_KEYBOARD_LL), translated to the virtual-key code and the
// keystroke flags of the hook library's messages (hook/TessaroHook.h) and handed to a key
// procedure on the GUI thread. Nothing is consumed: every event goes on to the system's next
// hook and to the focused program as before.
//
// Why a low-level hook and not a keyboard hook that lives in tessaroHook.dll (WH_KEYBOARD): such
// a hook runs inside every program that gets a key, so the system loads the DLL into each of
// them; it can do so only into programs of the DLL's own bitness and never into windows that run
// elevated, whose keys the hotkey would then miss. A low-level hook is called on the thread that
// installed it, here the program's GUI thread, whose Qt event loop pumps its messages; it hears
// the keys of every ordinary window and loads nothing into other programs. The DLL stays the
// program's key procedure: the source calls it for each key, and it posts "UM_TESSARO".
//
// The program's own typing: every key event the program injects with SendInput carries the mark
// iTessaroInputMark (WinInputMark.h) in dwExtraInfo; the source follows those keys in its state
// but reports none of them, so that a reading that contains the hotkey's key never requests the
// next one.

#include <QObject>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>

// The bookkeeping of the source apart from the system's hook: the keys down as the events tell
// it, and the translation of one event (the fields of its KBDLLHOOKSTRUCT) to virtual key and
// keystroke flags.
class TWinLowLevelKeyState
{
public:
    struct TKey
    {
        std::uint16_t wVk = 0;
        std::uint32_t iFlags = 0;
    };

    // One event of the hook: vkCode, scanCode, flags (LLKHF_EXTENDED, LLKHF_ALTDOWN, LLKHF_UP)
    // and dwExtraInfo. The result is the key to report, with the generic code of a modifier
    // (VK_SHIFT for both Shift keys, its side in the scan code and the extended flag, as the
    // hotkey's key state reads them) and a scan code also where the injecting program gave none.
    // Nothing for an event of the program's own typing (it is followed all the same), for text
    // injected as characters (VK_PACKET) and for an event without a virtual key.
    std::optional<TKey> KeyF(std::uint32_t iVkCode, std::uint32_t iScanCode, std::uint32_t iLlFlags,
                             std::uintptr_t iExtraInfo);

private:
    // Down keys as (virtual key << 16) | (extended << 8) | scan code.
    std::set<std::uint32_t> Down_;
};

class TWinKeyboardHook : public QObject
{
    Q_OBJECT

public:
    // wVk: the generic virtual-key code; iFlags: the keystroke flags of hook/TessaroHook.h.
    using TKeyProc = std::function<void(std::uint16_t wVk, std::uint32_t iFlags)>;

    // Installs the system's hook for this source on the calling thread (the GUI thread: every
    // source of a process lives on it). Raises Exception with the system's reason when the
    // system refuses the hook.
    explicit TWinKeyboardHook(TKeyProc KeyProc, QObject* xParent = nullptr);
    // Removes the hook: no event reaches KeyProc afterwards.
    ~TWinKeyboardHook() override;
    TWinKeyboardHook(const TWinKeyboardHook&) = delete;
    TWinKeyboardHook& operator=(const TWinKeyboardHook&) = delete;

    // The system's handle of the hook this source listens to (HHOOK).
    void* xSystemHookF() const { return xSystemHook_; }

    // Hands one event to every source of the process; the hook procedure calls it.
    static void DispatchP(std::uint32_t iVkCode, std::uint32_t iScanCode, std::uint32_t iLlFlags,
                          std::uintptr_t iExtraInfo);

private:
    TKeyProc KeyProc_;
    void* xSystemHook_ = nullptr;
};
