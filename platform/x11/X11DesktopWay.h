#pragma once
// The X11 way of the desktop seam: typing with XTest (TXTypingInjector), the desktop's keys from
// XInput2 raw events (TXRawKeys), the program's own typing told apart by the marks the injector
// puts around each job, and the focused window's title and class. Under a Wayland compositor it
// reaches XWayland windows only.

#include "platform/DesktopWay.h"

class TXTypingInjector;
class TX11FocusedWindow;

class TX11DesktopWay final : public TDesktopWay
{
public:
    TX11DesktopWay();
    ~TX11DesktopWay() override;

    QString sNameF() const override;
    std::shared_ptr<TKeyInjector> xInjectorF() override;
    std::unique_ptr<QObject> xKeySourceF(TKeyProc KeyProc, QString& sWhyNot) override;
    // Under a Wayland compositor none: XWayland knows only its own windows' focus.
    std::uint64_t iTargetWindowF() override;
    QString sTargetWindowNameF(std::uint64_t iWindow) override;

private:
    std::shared_ptr<TXTypingInjector> xInjector_;
    std::unique_ptr<TX11FocusedWindow> xFocus_;
};
