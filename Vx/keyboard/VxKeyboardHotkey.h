#pragma once
// The hotkey frame: a read-only edit in which the user defines a hotkey by pressing it, and which
// shows it. The edit's text ("CTRL SHIFT F5") is the only stored form of the hotkey; the modifier
// set and the key code a hotkey source is bound to (platform/HotkeySource.h) are derived from it
// on every change. Whether a key event is the hotkey is the source's business
// (platform/HotkeyMatch.h), not the frame's.

#include "platform/ShiftState.h"

#include <QFrame>
#include <QString>
#include <cstdint>

class QKeyEvent;
class QLineEdit;

class TfrVxKeyboardHotkey : public QFrame
{
    Q_OBJECT

public:
    explicit TfrVxKeyboardHotkey(QWidget* xParent = nullptr);

    // True while the user defines the hotkey (the edit has the focus): the hotkey must not fire
    // then.
    bool fEditingF() const;

    // Key handlers of the edit, with the virtual-key code and the modifiers of the event.
    void edHotkeyKeyDown(std::uint16_t& Key, TShiftState Shift);
    void edHotkeyKeyUp(std::uint16_t& Key, TShiftState Shift);
    // Runs on every change of the edit's text, typed or loaded.
    void edHotkeyChange();

    // The name of a key code without modifier bits: the German captions of the special keys,
    // digits, letters, F1-F24; any other key is named from the keymap of the keyboard unit's
    // typing backend (TVxKeyboard::SetInjectorP): "" without a backend, when it cannot read
    // the keyboard, or when the keymap has no such key.
    static QString sKeyNameF(std::uint16_t wKey);
    // The key code of a key name, with the bits 0x2000 (Shift), 0x4000 (Ctrl) and 0x8000 (Alt)
    // for the prefixes "Umsch+", "Strg+" or "^", "Alt+"; 0 when nothing matches.
    static TShortCut wTextToShortCutF(const QString& sText);

    // The virtual-key code of a key event of the edit: from the X keycode on the typing
    // backend's keymap where the event came from an X server, else from the Qt key (keypad
    // digits give VK_NUMPAD0-9).
    static std::uint16_t wVirtualKeyOfEventF(const QKeyEvent& Event);
    static std::uint16_t wVirtualKeyOfQtKeyF(int iQtKey, Qt::KeyboardModifiers eModifiers);

    QLineEdit* edHotkey = nullptr;

    // The last key pressed in the edit was no modifier: the text is a complete hotkey.
    bool fFinalKey = false;
    // Key part of the hotkey, normally a bare virtual-key code; 0 = no hotkey.
    TShortCut wShortcut = 0;
    // Modifier part of the hotkey (Shift, Ctrl, Alt only).
    TShiftState eShiftState;

protected:
    bool eventFilter(QObject* xWatched, QEvent* xEvent) override;
};
