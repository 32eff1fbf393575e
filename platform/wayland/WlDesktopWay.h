#pragma once
// The desktop way of wlroots compositors (sway, Hyprland, labwc, river): typing through the
// virtual keyboard of WlVirtualKeyboard. Global keys are not visible to a Wayland client, so this
// way has no key source; its hotkey source is the GlobalShortcuts portal on the session bus, and
// `tessaro --request-reading` requests a reading everywhere. When the compositor goes away the way says so, tries again
// on a timer with growing pauses, and says when typing works again.

#include "platform/DesktopWay.h"

#include <QTimer>
#include <memory>

class TWlVirtualKeyboardInjector;

class TWlDesktopWay final : public TDesktopWay
{
public:
    // Creates the virtual keyboard; raises Exception as TWlVirtualKeyboardInjector does.
    // iRetryFirstMs is the first pause before a new connection after a lost one; each failed
    // attempt doubles it up to iRetryMaxMs.
    explicit TWlDesktopWay(int iRetryFirstMs = 1000, int iRetryMaxMs = 30000);
    ~TWlDesktopWay() override;

    // A way for the session, or nullptr with the reason: the session is no Wayland session, no
    // compositor answers, or it offers no virtual keyboards (the backend "wlroots" registers this).
    static std::unique_ptr<TDesktopWay> xOfferF(const TSessionInfo& xSession, QString& sWhyNot);

    QString sNameF() const override;
    std::shared_ptr<TKeyInjector> xInjectorF() override;
    std::unique_ptr<QObject> xKeySourceF(TKeyProc KeyProc, QString& sWhyNot) override;
    std::unique_ptr<THotkeySource> xHotkeySourceF(const QString& sId, const QString& sDescription) override;

private:
    void LostP(const QString& sReason);
    void RetryP();

    std::shared_ptr<TWlVirtualKeyboardInjector> xInjector_;
    QTimer tmRetry_;
    int iRetryFirstMs_;
    int iRetryMaxMs_;
};
