// tessaro-gateway-sim: a measuring gateway on an MQTT broker, for tests and demonstrations.

#include "platform/SysUtils.h"
#include "tools/gateway-sim/GatewaySim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

void OutP(const QString& sLine)
{
    std::fputs(qPrintable(sLine + u'\n'), stdout);
    std::fflush(stdout);
}

int iFailF(const QString& sText)
{
    std::fputs(qPrintable(u"tessaro-gateway-sim: "_s + sText + u'\n'), stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication xApp(argc, argv);
    QCoreApplication::setApplicationName(u"tessaro-gateway-sim"_s);

    // The settings' own defaults are the options' defaults and the ones the help shows.
    const TGatewaySimSettings xDefaults;
    QCommandLineParser xArgs;
    xArgs.setApplicationDescription(
        u"Answers requests on <prefix>/<MAC>/digimatic/request/set with a reading on <prefix>/<MAC>/digimatic/value.\n"
        u"Exit code 2 for wrong arguments."_s);
    const QCommandLineOption xHelp = xArgs.addHelpOption();
    const QCommandLineOption xHost(u"host"_s, u"Broker host (default %1)."_s.arg(xDefaults.sHost), u"HOST"_s,
                                   xDefaults.sHost);
    const QCommandLineOption xPort(u"port"_s, u"Broker port (default %1)."_s.arg(xDefaults.iPort), u"PORT"_s,
                                   QString::number(xDefaults.iPort));
    const QCommandLineOption xMac(u"mac"_s, u"The instrument's MAC address."_s, u"MAC"_s);
    const QCommandLineOption xPrefix(u"prefix"_s, u"First topic segment (default %1)."_s.arg(xDefaults.sPrefix),
                                     u"PREFIX"_s, xDefaults.sPrefix);
    const QCommandLineOption xValue(
        u"value"_s, u"A fixed reading, or a range like 10.000..12.500 (default %1)."_s.arg(xDefaults.sValue),
        u"VALUE"_s, xDefaults.sValue);
    const QCommandLineOption xEvery(u"every"_s, u"Also publish a reading every MS milliseconds (0: never)."_s, u"MS"_s,
                                    QString::number(xDefaults.iEveryMs));
    const QCommandLineOption xRetained(u"retained"_s, u"Publish TEXT as a retained reading once subscribed."_s,
                                       u"TEXT"_s);
    xArgs.addOptions({xHost, xPort, xMac, xPrefix, xValue, xEvery, xRetained});
    if (!xArgs.parse(QCoreApplication::arguments()))
        return iFailF(xArgs.errorText());
    if (xArgs.isSet(xHelp)) {
        OutP(xArgs.helpText());
        return 0;
    }
    if (!xArgs.positionalArguments().isEmpty())
        return iFailF(u"unexpected argument \"%1\""_s.arg(xArgs.positionalArguments().constFirst()));

    TGatewaySimSettings xSettings;
    xSettings.sHost = xArgs.value(xHost);
    xSettings.sMac = xArgs.value(xMac).trimmed();
    xSettings.sPrefix = xArgs.value(xPrefix);
    xSettings.sValue = xArgs.value(xValue);
    xSettings.sRetained = xArgs.value(xRetained);
    bool fOk = false;
    xSettings.iPort = xArgs.value(xPort).toInt(&fOk);
    if (!fOk || xSettings.iPort < 1 || xSettings.iPort > 65535)
        return iFailF(u"--port needs a number from 1 to 65535, not \"%1\""_s.arg(xArgs.value(xPort)));
    xSettings.iEveryMs = xArgs.value(xEvery).toInt(&fOk);
    if (!fOk || xSettings.iEveryMs < 0)
        return iFailF(u"--every needs a number of milliseconds, not \"%1\""_s.arg(xArgs.value(xEvery)));
    if (xSettings.sMac.isEmpty() || xSettings.sMac.contains(u'/') || xSettings.sMac.contains(u'+') ||
        xSettings.sMac.contains(u'#'))
        return iFailF(u"--mac needs the instrument's MAC address (no /, + or #)"_s);
    if (xSettings.sPrefix.isEmpty() || xSettings.sPrefix.contains(u'+') || xSettings.sPrefix.contains(u'#'))
        return iFailF(u"--prefix must be a topic segment without + or #"_s);

    try {
        TGatewaySim xSim(xSettings, &OutP);
        OutP(u"Connecting to %1:%2, requests on %3"_s.arg(xSettings.sHost)
                 .arg(xSettings.iPort)
                 .arg(xSim.sRequestTopicF()));
        xSim.StartP();
        return xApp.exec();
    } catch (const Exception& e) {
        return iFailF(e.Message());
    }
}
