#pragma once
// The hotkey through the desktop's GlobalShortcuts portal (GlobalShortcuts.h), for the ways of a
// Wayland session, where no program hears the keys of other windows. The hotkey is the trigger
// the program proposes in the desktop's notation; the desktop binds one of its own choice and
// says which (OnGranted). A hotkey whose trigger is the one proposed before is not bound again:
// every bind may put the desktop's dialog before the user.

#include "platform/HotkeySource.h"

#include <QDBusConnection>
#include <QString>
#include <memory>

class TGlobalShortcuts;

class TPortalHotkeySource final : public THotkeySource
{
public:
    // The shortcut sShortcutId with the description the desktop shows, on the bus xBus. Nothing is
    // asked of the portal before the first BindP.
    TPortalHotkeySource(const QDBusConnection& xBus, const QString& sShortcutId, const QString& sDescription);
    // Closes the portal's session.
    ~TPortalHotkeySource() override;

    QString sNameF() const override;
    bool fDesktopBindsF() const override { return true; }
    // The modifiers of eShiftState and the prefix bits of wShortcut both count for the trigger.
    void BindP(TShiftState eShiftState, TShortCut wShortcut) override;

private:
    std::unique_ptr<TGlobalShortcuts> xShortcuts_;
    QString sTrigger_; // the trigger of the newest bind
    bool fBound_ = false;
};
