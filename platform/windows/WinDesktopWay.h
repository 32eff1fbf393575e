#pragma once
// The Windows way of the desktop seam: typing with SendInput on the layout of the window in
// front (WinTyping.h), the window in front for the audit file ("title (class)") and the test
// that it is none of the program's own. Its key source is a low-level keyboard hook of the
// system (WinKeyboardHook.h), which hears the keys of every ordinary window and leaves out the
// keys the program injects itself (marked, WinInputMark.h); the hotkey comes from the program's
// keyboard hook on that source (platform/hook/HookHotkeySource.h, tessaroHook.dll), as on X11.

#include "platform/DesktopWay.h"

class TWinDesktopWay final : public TDesktopWay
{
public:
    TWinDesktopWay();

    QString sNameF() const override;
    std::shared_ptr<TKeyInjector> xInjectorF() override;
    std::unique_ptr<QObject> xKeySourceF(TKeyProc KeyProc, QString& sWhyNot) override;
    // The keyboard hook (HookHotkeySource.h) on the low-level hook of the key source.
    std::unique_ptr<THotkeySource> xHotkeySourceF(const QString& sId, const QString& sDescription) override;
    std::uint64_t iTargetWindowF() override;
    QString sTargetWindowNameF(std::uint64_t iWindow) override;
    bool fOwnWindowInFrontF() override;

private:
    std::shared_ptr<TKeyInjector> xInjector_;
};
