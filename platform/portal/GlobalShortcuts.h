#pragma once
// The desktop's global shortcuts on Wayland, through the GlobalShortcuts portal
// (org.freedesktop.portal.GlobalShortcuts on the session bus): a Wayland program sees no keys
// of other windows, so it asks the desktop to bind one shortcut to it and hears its presses.
//
// One session per program, under a fixed session token, so that the desktop keeps one binding
// per program across its starts instead of piling up a new one each time. The shortcut is
// passed twice: with BindShortcuts, and with CreateSession, where some desktops (KDE Plasma 5)
// read it from. The desktop decides the trigger: the preferred trigger is only a proposal, and
// what the desktop granted (trigger_description) is reported, after each bind and whenever the
// user changes it in the desktop's settings.
//
// Every answer of the portal arrives later on the event loop; nothing here blocks.

#include "platform/ShiftState.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <functional>

class QDBusMessage;
class TPortalRequest;

// The trigger of a hotkey in the notation of the desktop's shortcuts ("CTRL+SHIFT+F9": the
// modifiers CTRL, ALT, SHIFT in that order, then the key's xkbcommon keysym name), from the
// program's virtual-key code and its modifiers (Shift, Ctrl, Alt count). Keys whose symbol
// depends on the layout (the VK_OEM_ keys) are named as on a US layout. Empty for 0 and for a
// key without a name there: the desktop then lets the user choose.
QString sXdgTriggerF(TShiftState eShiftState, std::uint16_t wVk);

class TGlobalShortcuts : public QObject
{
    Q_OBJECT

public:
    // The last element of the session handle, the same in every start of the program.
    static constexpr char16_t sSessionToken[] = u"tessaro";

    // One shortcut sShortcutId with the description the desktop shows, on the bus xBus.
    TGlobalShortcuts(const QDBusConnection& xBus, const QString& sShortcutId, const QString& sDescription,
                     QObject* xParent = nullptr);
    // Closes the session.
    ~TGlobalShortcuts() override;

    // Binds the shortcut with the preferred trigger sTrigger (empty: none proposed), creating
    // the session first. A bind asked for while another is on its way follows it with the
    // newest trigger.
    void BindP(const QString& sTrigger);

    // The shortcut was pressed.
    std::function<void()> OnActivated;
    // The trigger the desktop granted, as it describes it; empty when it bound none.
    std::function<void(const QString& sTriggerDescription)> OnGranted;
    // The portal cannot bind: sWhy says why (German). fNoPortal: the session bus has no portal
    // with the GlobalShortcuts interface at all (sway, GNOME before 48), as opposed to an error
    // or a refusal of the desktop.
    std::function<void(const QString& sWhy, bool fNoPortal)> OnFailed;

    // The session handle once the portal created it; empty before.
    QString sSessionF() const { return sSession_; }

private Q_SLOTS:
    void ActivatedP(const QDBusMessage& Msg);
    void ShortcutsChangedP(const QDBusMessage& Msg);

private:
    enum class TStep
    {
        Idle,
        Creating,
        Binding,
        Failed,
    };

    // Calls sMethod of the portal with Args, expecting a Request whose Response follows.
    void RequestP(const QString& sMethod, const QList<QVariant>& Args, const QVariantMap& Options);
    void ResponseP(uint iResponse, const QVariantMap& Results);
    void CreateSessionP();
    void BindShortcutsP();
    void FailP(const QString& sWhy, bool fNoPortal);
    // The shortcut list of the portal calls.
    QVariant ShortcutsArgF() const;
    // OnGranted with our shortcut's trigger from a shortcut list of the portal.
    void GrantedFromP(const QVariant& Shortcuts);

    QDBusConnection xBus_;
    QString sShortcutId_;
    QString sDescription_;
    QString sTrigger_;      // the trigger of the newest BindP
    bool fBindDue_ = false; // a BindP came while a call was on its way
    TStep eStep_ = TStep::Idle;
    QString sSession_;
    QPointer<TPortalRequest> xRequest_; // the request whose Response is awaited
};
