#pragma once
// The seam of the hotkey: how the user's hotkey reaches the program on one kind of desktop. The
// desktop way hands out the source that fits its desktop (TDesktopWay::xHotkeySourceF): on X11
// the program's keyboard hook, which hears every key of the desktop and matches it against the
// hotkey itself; on Wayland the desktop's GlobalShortcuts portal, where the desktop binds a
// trigger of its own choice and reports its presses. The program asks the way and never picks a
// source by the kind of session.
//
// Contract of a source:
// - BindP binds the hotkey: the modifiers (Shift, Ctrl and Alt count, other members are ignored)
//   and the key as the hotkey field derives it (TShortCut: a virtual-key code, 0 for none; a
//   stored text may add the prefix bits scShift, scCtrl, scAlt, which each source reads as its
//   desktop can). The first BindP starts the source, every later one replaces the hotkey.
//   Nothing blocks: a desktop answers later on the event loop.
// - OnPressed: the hotkey was pressed, on the GUI thread, once for every press the source hears
//   (a key the user holds down may repeat).
// - fDesktopBindsF: the desktop decides the trigger and the hotkey handed to BindP is only its
//   proposal. Such a source reports what the desktop granted through OnGranted, after each bind
//   and whenever the user changes it in the desktop's settings; other sources never call it.
// - OnNone: this source gives no hotkey, with the reason in the user's words; at the first BindP
//   or later (a desktop that refuses or goes away). The command `tessaro --request-reading`
//   requests a reading all the same.
// - The callbacks are set before the first BindP; none is called after the source is gone.

#include "platform/ShiftState.h"

#include <QString>
#include <functional>
#include <utility>

class THotkeySource
{
public:
    virtual ~THotkeySource() = default;

    // How the protocol log names the source ("Tastatur-Hook", "GlobalShortcuts-Portal").
    virtual QString sNameF() const = 0;
    // True where the desktop decides the trigger (see above).
    virtual bool fDesktopBindsF() const = 0;
    virtual void BindP(TShiftState eShiftState, TShortCut wShortcut) = 0;

    std::function<void()> OnPressed;
    // sGranted: the trigger as the desktop describes it, empty when it bound none; sProposed: the
    // trigger the source proposed in the desktop's notation, empty when it proposed none.
    std::function<void(const QString& sGranted, const QString& sProposed)> OnGranted;
    std::function<void(const QString& sWhy)> OnNone;

protected:
    void PressedP() const
    {
        if (OnPressed)
            OnPressed();
    }
    void GrantedP(const QString& sGranted, const QString& sProposed) const
    {
        if (OnGranted)
            OnGranted(sGranted, sProposed);
    }
    void NoneP(const QString& sWhy) const
    {
        if (OnNone)
            OnNone(sWhy);
    }
};

// A source without hotkey, for a way that has none: the first BindP says why.
class TNoHotkeySource final : public THotkeySource
{
public:
    explicit TNoHotkeySource(QString sWhy) : sWhy_(std::move(sWhy)) {}

    QString sNameF() const override { return QStringLiteral("keine"); }
    bool fDesktopBindsF() const override { return false; }
    void BindP(TShiftState, TShortCut) override
    {
        if (!fToldWhy_) {
            fToldWhy_ = true;
            NoneP(sWhy_);
        }
    }

private:
    QString sWhy_;
    bool fToldWhy_ = false;
};
