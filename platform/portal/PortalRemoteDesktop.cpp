#include "platform/portal/PortalRemoteDesktop.h"

#include "platform/SysUtils.h"
#include "platform/portal/PortalRequest.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString sSessionInterface = u"org.freedesktop.portal.Session"_s;
const QString sPropertiesInterface = u"org.freedesktop.DBus.Properties"_s;
// Backends of the portal frontend take names below this prefix by convention (gnome, kde, wlr).
const QString sBackendPrefix = u"org.freedesktop.impl.portal.desktop."_s;
const QString sBackendInterface = u"org.freedesktop.impl.portal.RemoteDesktop"_s;

QString sServiceF()
{
    return QString::fromLatin1(TPortalRemoteDesktop::sPortalService);
}

QString sPathF()
{
    return QString::fromLatin1(TPortalRemoteDesktop::sPortalPath);
}

QString sInterfaceF()
{
    return QString::fromLatin1(TPortalRemoteDesktop::sRemoteDesktopInterface);
}

// An object path that may come as a string ("s", as the frontend of 1.16 sends session_handle)
// or as an object path ("o").
QString sPathOfVariantF(const QVariant& x)
{
    if (x.canConvert<QDBusObjectPath>() && x.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return x.value<QDBusObjectPath>().path();
    return x.toString();
}

} // namespace

TPortalRemoteDesktop::TPortalRemoteDesktop(const QDBusConnection& xBus, QObject* xParent)
    : QObject(xParent), xBus_(xBus), xFrontendWatcher_(std::make_unique<QDBusServiceWatcher>(
                                         sServiceF(), xBus_, QDBusServiceWatcher::WatchForOwnerChange)),
      xBackendWatcher_(std::make_unique<QDBusServiceWatcher>())
{
    xBackendWatcher_->setConnection(xBus_);
    xBackendWatcher_->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    // A frontend that leaves takes its sessions along; one that the bus starts for a call of
    // ours (no owner before) changes nothing.
    connect(xFrontendWatcher_.get(), &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString& sOldOwner, const QString&) {
                if (!sOldOwner.isEmpty() && eStep_ != TStep::Idle)
                    EndP(TEnd::Vanished, u"Das Desktop-Portal (%1) hat den Sitzungsbus verlassen."_s.arg(sServiceF()));
            });
    connect(xBackendWatcher_.get(), &QDBusServiceWatcher::serviceUnregistered, this, [this](const QString& sName) {
        if (eStep_ == TStep::Started)
            EndP(TEnd::Vanished, u"Das Backend des Desktop-Portals (%1) hat den Sitzungsbus verlassen."_s.arg(sName));
    });
}

TPortalRemoteDesktop::~TPortalRemoteDesktop()
{
    CloseP();
}

QVariantMap TPortalRemoteDesktop::SelectDevicesOptionsF(std::uint32_t iVersion, const QString& sRestoreToken)
{
    QVariantMap Options{{u"types"_s, QVariant::fromValue<uint>(iDeviceKeyboard)}};
    if (iVersion >= 2) {
        Options.insert(u"persist_mode"_s, QVariant::fromValue<uint>(iPersistUntilRevoked));
        if (!sRestoreToken.isEmpty())
            Options.insert(u"restore_token"_s, sRestoreToken);
    }
    return Options;
}

bool TPortalRemoteDesktop::fAvailableF(const QDBusConnection& xBus, QString& sWhyNot, int iTimeoutMs)
{
    if (!xBus.isConnected()) {
        sWhyNot = u"Kein Sitzungsbus (D-Bus) erreichbar: %1"_s.arg(xBus.lastError().message());
        return false;
    }
    QDBusMessage xCall = QDBusMessage::createMethodCall(sServiceF(), sPathF(), sPropertiesInterface, u"GetAll"_s);
    xCall << sInterfaceF();
    const QDBusMessage xReply = xBus.call(xCall, QDBus::Block, iTimeoutMs);
    if (xReply.type() != QDBusMessage::ReplyMessage || xReply.arguments().isEmpty()) {
        sWhyNot = u"Das Desktop-Portal (%1) bietet keine Fernsteuerung (%2) an: %3"_s.arg(sServiceF(), sInterfaceF(),
                                                                                          xReply.errorMessage());
        return false;
    }
    const QVariantMap Properties = MapOfArgumentF(xReply.arguments().constFirst());
    if (!Properties.contains(u"version"_s)) {
        sWhyNot = u"Das Desktop-Portal (%1) bietet keine Fernsteuerung (%2) an."_s.arg(sServiceF(), sInterfaceF());
        return false;
    }
    if ((Properties.value(u"AvailableDeviceTypes"_s).toUInt() & iDeviceKeyboard) == 0) {
        sWhyNot = u"Die Fernsteuerung des Desktop-Portals bietet keine Tastatur an."_s;
        return false;
    }
    return true;
}

void TPortalRemoteDesktop::StartP()
{
    CloseP();
    ++iAttempt_;
    ReadVersionP();
}

void TPortalRemoteDesktop::CloseP()
{
    if (!sSessionPath_.isEmpty()) {
        // Fire and forget: the frontend closes the session also when no one waits for the reply.
        QDBusMessage xClose = QDBusMessage::createMethodCall(sServiceF(), sSessionPath_, sSessionInterface, u"Close"_s);
        // A frontend that left must not be started again only to hear of a session it forgot.
        xClose.setAutoStartService(false);
        xBus_.send(xClose);
    }
    DropSignalsP();
    eStep_ = TStep::Idle;
    ++iAttempt_;
    Keys_.clear();
}

void TPortalRemoteDesktop::DropSignalsP()
{
    if (xRequest_)
        xRequest_->CancelP();
    if (!sSessionPath_.isEmpty())
        xBus_.disconnect(sServiceF(), sSessionPath_, sSessionInterface, u"Closed"_s, this,
                         SLOT(SessionClosedP(QDBusMessage)));
    xBackendWatcher_->setWatchedServices({});
    sSessionPath_.clear();
}

void TPortalRemoteDesktop::EndP(TEnd eEnd, const QString& sReason)
{
    // Keys not answered yet: the reading they belong to may have arrived only in part.
    const bool fCutOff = !Keys_.empty();
    CloseP();
    if (OnEnded)
        OnEnded(eEnd,
                fCutOff ? sReason + u" Der letzte Messwert ist vielleicht nur zum Teil getippt worden."_s : sReason);
}

void TPortalRemoteDesktop::ReadVersionP()
{
    eStep_ = TStep::Version;
    QDBusMessage xCall = QDBusMessage::createMethodCall(sServiceF(), sPathF(), sPropertiesInterface, u"Get"_s);
    xCall << sInterfaceF() << u"version"_s;
    auto* xWatcher = new QDBusPendingCallWatcher(xBus_.asyncCall(xCall), this);
    connect(xWatcher, &QDBusPendingCallWatcher::finished, this,
            [this, iAttempt = iAttempt_](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                if (iAttempt != iAttempt_)
                    return;
                const QDBusPendingReply<QDBusVariant> xReply = *w;
                if (xReply.isError()) {
                    EndP(TEnd::Failed,
                         u"Das Desktop-Portal bietet keine Fernsteuerung an: %1"_s.arg(xReply.error().message()));
                    return;
                }
                iVersion_ = xReply.value().variant().toUInt();
                CreateSessionP();
            });
}

void TPortalRemoteDesktop::CreateSessionP()
{
    // A new token every time: the frontend may still hold a closed session's path.
    RequestP(TStep::CreateSession, u"CreateSession"_s, {},
             {{u"session_handle_token"_s, TPortalRequest::sSessionTokenF()}});
}

void TPortalRemoteDesktop::SelectDevicesP()
{
    RequestP(TStep::SelectDevices, u"SelectDevices"_s, {QVariant::fromValue(QDBusObjectPath(sSessionPath_))},
             SelectDevicesOptionsF(iVersion_, sRestoreToken_));
}

void TPortalRemoteDesktop::StartSessionP()
{
    // No parent window: the program's own window may be on another display server (XWayland)
    // or hidden in the tray.
    RequestP(TStep::Start, u"Start"_s, {QVariant::fromValue(QDBusObjectPath(sSessionPath_)), QString()}, {});
}

void TPortalRemoteDesktop::RequestP(TStep eStep, const QString& sMethod, const QVariantList& Args,
                                    const QVariantMap& Options)
{
    eStep_ = eStep;
    xRequest_ = new TPortalRequest(
        xBus_, sInterfaceF(), sMethod, Args, Options,
        [this](uint iResponse, const QVariantMap& Results) { StepDoneP(iResponse, Results); },
        [this, sMethod](const QDBusError& xError) {
            EndP(TEnd::Failed, u"Das Desktop-Portal lehnt %1 ab: %2"_s.arg(sMethod, xError.message()));
        },
        this);
}

void TPortalRemoteDesktop::StepDoneP(std::uint32_t iResponse, const QVariantMap& Results)
{
    // Responses: 0 granted, 1 the user cancelled, 2 ended in another way.
    switch (eStep_) {
    case TStep::CreateSession:
        if (iResponse != 0) {
            EndP(TEnd::Failed, u"Das Desktop-Portal hat keine Sitzung angelegt (Antwort %1)."_s.arg(iResponse));
            return;
        }
        sSessionPath_ = sPathOfVariantF(Results.value(u"session_handle"_s));
        if (sSessionPath_.isEmpty()) {
            EndP(TEnd::Failed, u"Das Desktop-Portal hat keine Sitzung genannt."_s);
            return;
        }
        xBus_.connect(sServiceF(), sSessionPath_, sSessionInterface, u"Closed"_s, this,
                      SLOT(SessionClosedP(QDBusMessage)));
        SelectDevicesP();
        return;
    case TStep::SelectDevices:
        if (iResponse != 0) {
            EndP(iResponse == 1 ? TEnd::Refused : TEnd::Failed,
                 u"Das Desktop-Portal hat die Tastatur nicht zugeteilt (Antwort %1)."_s.arg(iResponse));
            return;
        }
        StartSessionP();
        return;
    case TStep::Start: {
        if (iResponse == 1) {
            EndP(TEnd::Refused, u"Die Fernsteuerung wurde im Dialog des Desktops abgelehnt."_s);
            return;
        }
        if (iResponse != 0) {
            EndP(TEnd::Failed,
                 u"Der Dialog des Desktops zur Fernsteuerung wurde ohne Freigabe beendet (Antwort %1)."_s.arg(
                     iResponse));
            return;
        }
        if ((Results.value(u"devices"_s).toUInt() & iDeviceKeyboard) == 0) {
            EndP(TEnd::Refused, u"Die Fernsteuerung wurde ohne die Tastatur freigegeben."_s);
            return;
        }
        eStep_ = TStep::Started;
        const QString sToken = Results.value(u"restore_token"_s).toString();
        if (!sToken.isEmpty()) {
            sRestoreToken_ = sToken;
            if (OnRestoreToken)
                OnRestoreToken(sToken);
        }
        WatchBackendsP();
        if (OnStarted)
            OnStarted();
        return;
    }
    case TStep::Idle:
    case TStep::Version:
    case TStep::Started:
        return;
    }
}

void TPortalRemoteDesktop::SessionClosedP(const QDBusMessage& xMessage)
{
    if (xMessage.path() != sSessionPath_ || eStep_ == TStep::Idle)
        return;
    // The session is gone on the frontend's side: no Close call for it.
    sSessionPath_.clear();
    EndP(TEnd::Closed, u"Der Desktop hat die Sitzung der Fernsteuerung beendet."_s);
}

void TPortalRemoteDesktop::WatchBackendsP()
{
    // The backend that serves the frontend is not named to clients; watch every backend on the
    // bus that offers the remote desktop.
    QDBusMessage xList = QDBusMessage::createMethodCall(u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s,
                                                        u"org.freedesktop.DBus"_s, u"ListNames"_s);
    auto* xWatcher = new QDBusPendingCallWatcher(xBus_.asyncCall(xList), this);
    connect(xWatcher, &QDBusPendingCallWatcher::finished, this,
            [this, iAttempt = iAttempt_](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<QStringList> xNames = *w;
                if (iAttempt != iAttempt_ || xNames.isError())
                    return;
                for (const QString& sName : xNames.value()) {
                    if (!sName.startsWith(sBackendPrefix))
                        continue;
                    QDBusMessage xIntrospect = QDBusMessage::createMethodCall(
                        sName, sPathF(), u"org.freedesktop.DBus.Introspectable"_s, u"Introspect"_s);
                    auto* xAsk = new QDBusPendingCallWatcher(xBus_.asyncCall(xIntrospect), this);
                    connect(xAsk, &QDBusPendingCallWatcher::finished, this,
                            [this, sName, iAttempt](QDBusPendingCallWatcher* a) {
                                a->deleteLater();
                                const QDBusPendingReply<QString> xXml = *a;
                                if (iAttempt != iAttempt_ || xXml.isError())
                                    return;
                                if (xXml.value().contains(u"\""_s + sBackendInterface + u"\""_s))
                                    xBackendWatcher_->addWatchedService(sName);
                            });
                }
            });
}

void TPortalRemoteDesktop::NotifyKeysP(const TKeyEventList& Events)
{
    if (eStep_ != TStep::Started)
        throw Exception(u"Die Fernsteuerung des Desktop-Portals ist nicht gestartet."_s);
    if (!xBus_.isConnected())
        throw Exception(u"Die Verbindung zum Sitzungsbus (D-Bus) ist getrennt."_s);
    const bool fIdle = Keys_.empty();
    Keys_.insert(Keys_.end(), Events.begin(), Events.end());
    if (fIdle && !Keys_.empty())
        SendKeyP();
}

void TPortalRemoteDesktop::SendKeyP()
{
    const TKeyEvent& xEvent = Keys_.front();
    QDBusMessage xCall =
        QDBusMessage::createMethodCall(sServiceF(), sPathF(), sInterfaceF(), u"NotifyKeyboardKeycode"_s);
    xCall.setAutoStartService(false);
    // state: 1 pressed, 0 released.
    xCall << QVariant::fromValue(QDBusObjectPath(sSessionPath_)) << QVariantMap() << int(xEvent.wScan)
          << uint(xEvent.fDown ? 1 : 0);
    auto* xWatcher = new QDBusPendingCallWatcher(xBus_.asyncCall(xCall), this);
    connect(xWatcher, &QDBusPendingCallWatcher::finished, this,
            [this, iAttempt = iAttempt_](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                if (iAttempt != iAttempt_)
                    return;
                if (w->isError()) {
                    EndP(TEnd::Closed,
                         u"Das Desktop-Portal hat eine Taste nicht angenommen: %1"_s.arg(w->error().message()));
                    return;
                }
                Keys_.pop_front();
                if (!Keys_.empty())
                    SendKeyP();
            });
}
