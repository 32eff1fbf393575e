#include "app/SessionCommand.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QStringList>
#include <cstdio>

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

void PrintErrP(const QString& sText)
{
    std::fputs(qPrintable(sText + u'\n'), stderr);
    std::fflush(stderr);
}

QString sVersionF()
{
    return u"%1.%2.%3.%4"_s.arg(TESSARO_VERSION_MAJOR)
        .arg(TESSARO_VERSION_MINOR)
        .arg(TESSARO_VERSION_RELEASE)
        .arg(TESSARO_VERSION_BUILD);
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

TSessionService::TSessionService(const QDBusConnection& xBus, QObject* xParent) : QObject(xParent), xBus_(xBus) {}

TSessionService::~TSessionService()
{
    if (fOwned_)
        xBus_.unregisterService(QString::fromUtf16(sSessionServiceName));
    if (fServed_)
        xBus_.unregisterObject(QString::fromUtf16(sSessionObjectPath));
}

TSessionService::TClaim TSessionService::eClaimF()
{
    if (!xBus_.isConnected()) {
        const QDBusError xError = xBus_.lastError();
        sNoBusWhy_ = u"Keine Sitzungs-D-Bus (%1): ein zweiter Start von Tessaro in dieser Sitzung wird nicht "
                     u"verhindert, und „tessaro --request-reading“ erreicht dieses Programm nicht."_s.arg(
                         xError.message().isEmpty() ? u"nicht erreichbar"_s : xError.message());
        return TClaim::NoBus;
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

void TSessionService::RequestReading()
{
    // The boundary of the method: every refusal becomes the caller's D-Bus error.
    try {
        if (!OnRequestReading)
            throw ERequestRefused(ERequestRefused::TReason::NotReady,
                                  u"Tessaro startet gerade, bitte gleich noch einmal versuchen."_s);
        OnRequestReading();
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

int iRequestReadingF(const QDBusConnection& xBus, QString& sMessage)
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

bool fShowRunningF(const QDBusConnection& xBus, QString& sWhy)
{
    const QDBusMessage Reply = xCallF(xBus, u"Show"_s);
    if (Reply.type() != QDBusMessage::ErrorMessage)
        return true;
    sWhy = Reply.errorMessage().isEmpty() ? Reply.errorName() : Reply.errorMessage();
    return false;
}

std::optional<int> iCommandLineF(int argc, char** argv)
{
    QStringList Args;
    for (int i = 0; i < argc; ++i)
        Args << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser xParser;
    xParser.setApplicationDescription(
        u"Tessaro gibt Messwerte, die über MQTT eintreffen, als Tastatureingabe an das Fenster mit dem "
        u"Eingabefokus weiter. Ohne Optionen startet das Programm (einmal je Sitzung)."_s);
    const QCommandLineOption xHelp({u"h"_s, u"help"_s}, u"Zeigt diese Hilfe."_s);
    const QCommandLineOption xVersion({u"v"_s, u"version"_s}, u"Zeigt die Version."_s);
    xParser.addOption(xHelp);
    xParser.addOption(xVersion);
    const QCommandLineOption xRequest(
        u"request-reading"_s,
        u"Fordert beim laufenden Tessaro dieser Sitzung einen Messwert an, wie es das Tastaturkürzel tut "
        u"(Option „Messwert über Tastaturkürzel anfordern“); der Messwert wird dort eingegeben, wo der Fokus "
        u"steht. Exit-Code 0: angefordert; 1: Tessaro läuft nicht; 3: Anfordern ausgeschaltet; 4: keine "
        u"Verbindung zum Broker oder MAC unbekannt; 5: anderer Fehler."_s);
    xParser.addOption(xRequest);
    // Options of Qt's own (-platform, -style ...) are unknown here and left to the application.
    xParser.parse(Args);
    const bool fOurs = xParser.isSet(xHelp) || xParser.isSet(xVersion) || xParser.isSet(xRequest);
    if (!fOurs)
        return std::nullopt;

    QCoreApplication xApp(argc, argv);
    QCoreApplication::setApplicationName(u"tessaro"_s);
    QCoreApplication::setApplicationVersion(sVersionF());
    if (!xParser.unknownOptionNames().isEmpty() || !xParser.positionalArguments().isEmpty()) {
        PrintErrP(u"tessaro: unbekanntes Argument: %1 (Hilfe: tessaro --help)"_s.arg(
            (xParser.unknownOptionNames() + xParser.positionalArguments()).join(u", "_s)));
        return iExitArguments;
    }
    if (xParser.isSet(xHelp)) {
        std::fputs(qPrintable(xParser.helpText()), stdout);
        return iExitOk;
    }
    if (xParser.isSet(xVersion)) {
        std::fputs(qPrintable(u"tessaro "_s + sVersionF() + u'\n'), stdout);
        return iExitOk;
    }
    QString sMessage;
    const int iExit = iRequestReadingF(QDBusConnection::sessionBus(), sMessage);
    if (iExit != iExitOk)
        PrintErrP(u"tessaro: "_s + sMessage);
    return iExit;
}

std::optional<int> iSecondStartF(TSessionService& xService)
{
    switch (xService.eClaimF()) {
    case TSessionService::TClaim::Owned:
        return std::nullopt;
    case TSessionService::TClaim::NoBus:
        PrintErrP(u"tessaro: "_s + xService.sNoBusWhyF());
        return std::nullopt;
    case TSessionService::TClaim::OtherRuns:
        break;
    }
    QString sWhy;
    if (!fShowRunningF(xService.BusF(), sWhy)) {
        PrintErrP(u"tessaro: Tessaro läuft in dieser Sitzung bereits, zeigt sein Fenster aber nicht: "_s + sWhy);
        return iExitFailed;
    }
    PrintErrP(u"tessaro: Tessaro läuft in dieser Sitzung bereits; sein Fenster wird gezeigt."_s);
    return iExitOk;
}
