#pragma once
// The X11 way of the desktop seam: typing with XTest (TXTypingInjector), the desktop's keys from
// XInput2 raw events (TXRawKeys), the program's own typing told apart by the marks the injector
// puts around each job, and the focused window's title and class. The hotkey comes from the
// keyboard hook on those keys. Under a Wayland compositor it reaches XWayland windows only and
// hears no keys of the Wayland windows: there the hotkey comes from the GlobalShortcuts portal.

#include "platform/DesktopWay.h"

class TXTypingInjector;
class TX11FocusedWindow;

class TX11DesktopWay final : public TDesktopWay
{
public:
    // The way in the session xSession.
    explicit TX11DesktopWay(const TSessionInfo& xSession = xSessionInfoF());
    ~TX11DesktopWay() override;

    QString sNameF() const override;
    std::shared_ptr<TKeyInjector> xInjectorF() override;
    std::unique_ptr<QObject> xKeySourceF(TKeyProc KeyProc, QString& sWhyNot) override;
    // The keyboard hook (HookHotkeySource.h); in a Wayland session the portal on the session bus.
    std::unique_ptr<THotkeySource> xHotkeySourceF(const QString& sId, const QString& sDescription) override;
    // Under a Wayland compositor none: XWayland knows only its own windows' focus.
    std::uint64_t iTargetWindowF() override;
    QString sTargetWindowNameF(std::uint64_t iWindow) override;

private:
    bool fWaylandSession_;
    std::shared_ptr<TXTypingInjector> xInjector_;
    std::unique_ptr<TX11FocusedWindow> xFocus_;
};
