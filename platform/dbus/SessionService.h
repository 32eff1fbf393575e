#pragma once
// The Linux backend of platform/InstanceService.h: Tessaro on the user's session bus.
//
// The running program owns the name com.velmora.Tessaro and serves the object
// /com/velmora/Tessaro with the interface com.velmora.Tessaro and two methods, neither with an
// argument:
//   RequestReading  a reading requested as the hotkey requests it; a D-Bus error with the
//                   German reason when the program cannot (com.velmora.Tessaro.Error.*)
//   Show            the window shown, raised and activated (a second start asks for it)
// The bus refuses every other method and every argument. The session bus is the user's own:
// every client on it may call them.

#include "platform/InstanceService.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>

inline constexpr char16_t sSessionServiceName[] = u"com.velmora.Tessaro";
inline constexpr char16_t sSessionObjectPath[] = u"/com/velmora/Tessaro";
inline constexpr char16_t sSessionInterface[] = u"com.velmora.Tessaro";

// The D-Bus error name of a refusal.
QString sRefusalErrorNameF(ERequestRefused::TReason eReason);

// The program's object on the session bus (see the top of this file).
class TSessionService : public TInstanceService, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.velmora.Tessaro")

public:
    explicit TSessionService(const QDBusConnection& xBus, QObject* xParent = nullptr);
    ~TSessionService() override;

    // Serves the object, then claims the name (without waiting in a queue for it). NoGuard when
    // there is no session bus.
    TClaim eClaimF() override;
    QString sNoGuardWhyF() const override { return sNoGuardWhy_; }
    bool fShowRunningF(QString& sWhy) override;
    const QDBusConnection& BusF() const { return xBus_; }

public Q_SLOTS:
    Q_SCRIPTABLE void RequestReading();
    Q_SCRIPTABLE void Show();

private:
    QDBusConnection xBus_;
    bool fServed_ = false;
    bool fOwned_ = false;
    QString sNoGuardWhy_;
};

// `tessaro --request-reading` on xBus (see iRequestReadingF of the seam).
int iBusRequestReadingF(const QDBusConnection& xBus, QString& sMessage);

// A second start on xBus: asks the Tessaro that owns the name to show its window. False, with
// the German reason in sWhy, when it did not answer.
bool fBusShowRunningF(const QDBusConnection& xBus, QString& sWhy);
