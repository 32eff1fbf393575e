#pragma once
// The Windows way of the desktop seam, as far as it goes today: it says plainly that readings
// cannot be typed on Windows yet. Its typing backend refuses every job with that reason (nothing
// is queued to be typed later), its name says so in the protocol log and the status line, and it
// has neither a key source nor a hotkey, each with its reason. Typing with SendInput and the
// keyboard hook of its own DLL come in their place.

#include "platform/DesktopWay.h"

class TWinDesktopWay final : public TDesktopWay
{
public:
    TWinDesktopWay();

    QString sNameF() const override;
    std::shared_ptr<TKeyInjector> xInjectorF() override;
    std::unique_ptr<QObject> xKeySourceF(TKeyProc KeyProc, QString& sWhyNot) override;
    // No hook library of Windows yet.
    bool fUsesKeyboardHookF() const override { return false; }
    std::unique_ptr<THotkeySource> xHotkeySourceF(const QString& sId, const QString& sDescription) override;

private:
    std::shared_ptr<TKeyInjector> xInjector_;
};
