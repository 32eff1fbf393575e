#include "platform/dbus/SessionService.h"

#include <QDBusError>
#include <QDBusMessage>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString sErrorPrefix = u"com.velmora.Tessaro.Error."_s;
const QString sErrorFailed = sErrorPrefix + u"Failed"_s;

// A reply within this time or none: a Tessaro that does not answer in it is hung.
constexpr int iCallTimeoutMs = 10000;

QDBusMessage xCallF(const QDBusConnection& xBus, const QString& sMethod)
{
    QDBusMessage Call =
        QDBusMessage::createMethodCall(QString::fromUtf16(sSessionServiceName), QString::fromUtf16(sSessionObjectPath),
                                       QString::fromUtf16(sSessionInterface), sMethod);
    // Nothing is started for the call: only a running Tessaro answers.
    Call.setAutoStartService(false);
    return xBus.call(Call, QDBus::Block, iCallTimeoutMs);
}

bool fNobodyOwnsF(const QDBusMessage& Reply)
{
    const QString sName = Reply.errorName();
    return sName == QDBusError::errorString(QDBusError::ServiceUnknown) ||
           sName == u"org.freedesktop.DBus.Error.NameHasNoOwner"_s;
}

const QString sNotRunningText = u"Tessaro läuft in dieser Sitzung nicht."_s;

} // namespace

QString sRefusalErrorNameF(ERequestRefused::TReason eReason)
{
    switch (eReason) {
    case ERequestRefused::TReason::Off:
        return sErrorPrefix + u"RequestOff"_s;
    case ERequestRefused::TReason::NotConnected:
        return sErrorPrefix + u"NotConnected"_s;
    case ERequestRefused::TReason::NotReady:
        return sErrorPrefix + u"NotReady"_s;
    }
    return sErrorFailed;
}

TSessionService::TSessionService(const QDBusConnection& xBus, QObject* xParent) : TInstanceService(xParent), xBus_(xBus)
{
}

TSessionService::~TSessionService()
{
    if (fOwned_)
        xBus_.unregisterService(QString::fromUtf16(sSessionServiceName));
    if (fServed_)
        xBus_.unregisterObject(QString::fromUtf16(sSessionObjectPath));
}

TInstanceService::TClaim TSessionService::eClaimF()
{
    if (!xBus_.isConnected()) {
        const QDBusError xError = xBus_.lastError();
        sNoGuardWhy_ = u"Keine Sitzungs-D-Bus (%1): ein zweiter Start von Tessaro in dieser Sitzung wird nicht "
                       u"verhindert, und „tessaro --request-reading“ erreicht dieses Programm nicht."_s.arg(
                           xError.message().isEmpty() ? u"nicht erreichbar"_s : xError.message());
        return TClaim::NoGuard;
    }
    // The object first: a caller who sees the name finds the object behind it.
    if (!fServed_)
        fServed_ =
            xBus_.registerObject(QString::fromUtf16(sSessionObjectPath), this, QDBusConnection::ExportScriptableSlots);
    // Without queueing: of two programs started at once, exactly one gets the name.
    fOwned_ = xBus_.registerService(QString::fromUtf16(sSessionServiceName));
    if (fOwned_)
        return TClaim::Owned;
    xBus_.unregisterObject(QString::fromUtf16(sSessionObjectPath));
    fServed_ = false;
    return TClaim::OtherRuns;
}

bool TSessionService::fShowRunningF(QString& sWhy)
{
    return fBusShowRunningF(xBus_, sWhy);
}

void TSessionService::RequestReading()
{
    // The boundary of the method: every refusal becomes the caller's D-Bus error.
    try {
        AnswerRequestP();
    } catch (const ERequestRefused& E) {
        sendErrorReply(sRefusalErrorNameF(E.eReasonF()), E.Message());
    } catch (const Exception& E) {
        sendErrorReply(sErrorFailed, E.Message());
    }
}

void TSessionService::Show()
{
    if (OnShow)
        OnShow();
}

int iBusRequestReadingF(const QDBusConnection& xBus, QString& sMessage)
{
    if (!xBus.isConnected()) {
        sMessage = u"Keine Sitzungs-D-Bus erreichbar (%1): Tessaro läuft in dieser Sitzung nicht."_s.arg(
            xBus.lastError().message());
        return iExitNotRunning;
    }
    const QDBusMessage Reply = xCallF(xBus, u"RequestReading"_s);
    if (Reply.type() != QDBusMessage::ErrorMessage) {
        sMessage.clear();
        return iExitOk;
    }
    if (fNobodyOwnsF(Reply)) {
        sMessage = sNotRunningText;
        return iExitNotRunning;
    }
    sMessage = Reply.errorMessage();
    if (Reply.errorName() == sRefusalErrorNameF(ERequestRefused::TReason::Off))
        return iExitRequestOff;
    if (Reply.errorName() == sRefusalErrorNameF(ERequestRefused::TReason::NotConnected))
        return iExitNotConnected;
    if (Reply.errorName() != sErrorFailed && !Reply.errorName().startsWith(sErrorPrefix))
        sMessage = u"Tessaro antwortet nicht: %1"_s.arg(sMessage.isEmpty() ? Reply.errorName() : sMessage);
    return iExitFailed;
}

bool fBusShowRunningF(const QDBusConnection& xBus, QString& sWhy)
{
    const QDBusMessage Reply = xCallF(xBus, u"Show"_s);
    if (Reply.type() != QDBusMessage::ErrorMessage)
        return true;
    sWhy = Reply.errorMessage().isEmpty() ? Reply.errorName() : Reply.errorMessage();
    return false;
}
