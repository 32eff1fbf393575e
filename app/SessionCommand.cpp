#include "app/SessionCommand.h"

#include "platform/HostSystem.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace {

void PrintErrP(const QString& sText)
{
    CommandTextP(TCommandStream::Err, sText + u'\n');
}

QString sVersionF()
{
    return u"%1.%2.%3.%4"_s.arg(TESSARO_VERSION_MAJOR)
        .arg(TESSARO_VERSION_MINOR)
        .arg(TESSARO_VERSION_RELEASE)
        .arg(TESSARO_VERSION_BUILD);
}

} // namespace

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
        CommandTextP(TCommandStream::Out, xParser.helpText());
        return iExitOk;
    }
    if (xParser.isSet(xVersion)) {
        CommandTextP(TCommandStream::Out, u"tessaro "_s + sVersionF() + u'\n');
        return iExitOk;
    }
    QString sMessage;
    const int iExit = iRequestReadingF(sMessage);
    if (iExit != iExitOk)
        PrintErrP(u"tessaro: "_s + sMessage);
    return iExit;
}

std::optional<int> iSecondStartF(TInstanceService& xService)
{
    switch (xService.eClaimF()) {
    case TInstanceService::TClaim::Owned:
        return std::nullopt;
    case TInstanceService::TClaim::NoGuard:
        PrintErrP(u"tessaro: "_s + xService.sNoGuardWhyF());
        return std::nullopt;
    case TInstanceService::TClaim::OtherRuns:
        break;
    }
    QString sWhy;
    if (!xService.fShowRunningF(sWhy)) {
        PrintErrP(u"tessaro: Tessaro läuft in dieser Sitzung bereits, zeigt sein Fenster aber nicht: "_s + sWhy);
        return iExitFailed;
    }
    PrintErrP(u"tessaro: Tessaro läuft in dieser Sitzung bereits; sein Fenster wird gezeigt."_s);
    return iExitOk;
}
