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

    QCommandLineParser xArgs;
    xArgs.setApplicationDescription(
        u"Answers requests on <prefix>/<MAC>/digimatic/request/set with a reading on <prefix>/<MAC>/digimatic/value."_s);
    xArgs.addHelpOption();
    const QCommandLineOption xHost(u"host"_s, u"Broker host (default 127.0.0.1)."_s, u"HOST"_s, u"127.0.0.1"_s);
    const QCommandLineOption xPort(u"port"_s, u"Broker port (default 1883)."_s, u"PORT"_s, u"1883"_s);
    const QCommandLineOption xMac(u"mac"_s, u"The instrument's MAC address."_s, u"MAC"_s);
    const QCommandLineOption xPrefix(u"prefix"_s, u"First topic segment (default velm)."_s, u"PREFIX"_s, u"velm"_s);
    const QCommandLineOption xValue(u"value"_s, u"A fixed reading, or a range like 10.000..12.500."_s, u"VALUE"_s,
                                    u"12.345"_s);
    const QCommandLineOption xEvery(u"every"_s, u"Also publish a reading every MS milliseconds."_s, u"MS"_s, u"0"_s);
    const QCommandLineOption xRetained(u"retained"_s, u"Publish TEXT as a retained reading once subscribed."_s,
                                       u"TEXT"_s);
    xArgs.addOptions({xHost, xPort, xMac, xPrefix, xValue, xEvery, xRetained});
    xArgs.process(xApp);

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
