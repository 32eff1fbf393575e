#pragma once
// The Windows way of the desktop seam: typing with SendInput on the layout of the window in
// front (WinTyping.h), the window in front for the audit file ("title (class)") and the test
// that it is none of the program's own.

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
    std::uint64_t iTargetWindowF() override;
    QString sTargetWindowNameF(std::uint64_t iWindow) override;
    bool fOwnWindowInFrontF() override;

private:
    std::shared_ptr<TKeyInjector> xInjector_;
};
