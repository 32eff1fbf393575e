// Publish-to-delivery latency through a mosquitto on loopback. One client subscribes to a topic
// and publishes to it, one message at a time: the time from the publish call to the delivery of
// the same message. Our TMQTTClient (on the Qt event loop) and libmosquitto (its own
// single-threaded loop) make the same round trip over MQTT 3.1 against the same broker in the
// same run, at QoS 0 and 1, over plain TCP and over TLS (a listener with a certificate for
// 127.0.0.1 from a CA the benchmark makes with openssl; both clients verify it).
//
// Usage: bench_latency [MESSAGES]   (default 3000 per client and QoS, in 6 rounds that alternate
// which client goes first, each round after 200 warm-up messages)

#include "mqtt/uMQTTComps.h"
#include "platform/qt/QtOneShotTimer.h"
#include "platform/qt/QtTransport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mosquitto.h>
#include <optional>
#include <tuple>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using TClock = std::chrono::steady_clock;

namespace {

constexpr int iWarmUp = 200;
// Each client's messages are split over this many rounds.
constexpr int iRounds = 6;
constexpr int iTimeoutMs = 120000;

struct TStats
{
    double dMedianUs;
    double dP99Us;
    double dMeanUs;
};

TStats StatsF(std::vector<double> Us)
{
    std::sort(Us.begin(), Us.end());
    const std::size_t n = Us.size();
    const std::size_t i99 = static_cast<std::size_t>(std::ceil(0.99 * double(n))) - 1;
    double dSum = 0;
    for (const double d : Us)
        dSum += d;
    return {n % 2 ? Us[n / 2] : (Us[n / 2 - 1] + Us[n / 2]) / 2, Us[std::min(i99, n - 1)], dSum / double(n)};
}

double UsSinceF(TClock::time_point t0)
{
    return std::chrono::duration<double, std::micro>(TClock::now() - t0).count();
}

quint16 wFreePortF()
{
    QTcpServer xProbe;
    if (!xProbe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return xProbe.serverPort();
}

class TBroker
{
public:
    // A CA and a broker certificate for 127.0.0.1, made with openssl.
    bool fMakeCertificatesF()
    {
        const QString sOpenssl = QStandardPaths::findExecutable(u"openssl"_s);
        const auto F = [&](const QString& s) { return xDir.filePath(s); };
        const QStringList Ec = {u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:prime256v1"_s, u"-nodes"_s};
        const QList<QStringList> Steps = {
            QStringList{u"req"_s, u"-x509"_s} + Ec +
                QStringList{u"-keyout"_s, F(u"ca.key"_s), u"-out"_s, F(u"ca.crt"_s), u"-days"_s, u"2"_s, u"-subj"_s,
                            u"/CN=bench CA"_s},
            QStringList{u"req"_s} + Ec +
                QStringList{u"-keyout"_s, F(u"broker.key"_s), u"-out"_s, F(u"broker.csr"_s), u"-subj"_s,
                            u"/CN=127.0.0.1"_s, u"-addext"_s, u"subjectAltName=IP:127.0.0.1"_s},
            QStringList{u"x509"_s, u"-req"_s, u"-in"_s, F(u"broker.csr"_s), u"-CA"_s, F(u"ca.crt"_s), u"-CAkey"_s,
                        F(u"ca.key"_s), u"-CAcreateserial"_s, u"-out"_s, F(u"broker.crt"_s), u"-days"_s, u"2"_s,
                        u"-copy_extensions"_s, u"copy"_s}};
        for (const QStringList& Args : Steps) {
            QProcess x;
            x.setProcessChannelMode(QProcess::MergedChannels);
            x.start(sOpenssl, Args);
            if (sOpenssl.isEmpty() || !x.waitForFinished(30000) || x.exitCode() != 0) {
                std::fprintf(stderr, "openssl %s failed: %s\n", qPrintable(Args.join(u' ')), x.readAll().constData());
                return false;
            }
        }
        // mosquitto started as root reads them after switching to its own user.
        QFile::setPermissions(xDir.path(), QFile::permissions(xDir.path()) | QFile::ReadOther | QFile::ExeOther);
        for (const QString& s : {u"ca.crt"_s, u"broker.crt"_s, u"broker.key"_s})
            QFile::setPermissions(F(s), QFile::permissions(F(s)) | QFile::ReadOther);
        return true;
    }

    bool fStartF()
    {
        wPort = wFreePortF();
        wTlsPort = wFreePortF();
        while (wTlsPort == wPort)
            wTlsPort = wFreePortF();
        if (wPort == 0 || wTlsPort == 0 || !fMakeCertificatesF())
            return false;
        QString sProgram = QStandardPaths::findExecutable(u"mosquitto"_s);
        if (sProgram.isEmpty())
            sProgram = QStandardPaths::findExecutable(u"mosquitto"_s, {u"/usr/sbin"_s, u"/usr/local/sbin"_s});
        const QString sConf = xDir.filePath(u"mosquitto.conf"_s);
        QFile xConf(sConf);
        if (sProgram.isEmpty() || !xConf.open(QIODevice::WriteOnly))
            return false;
        // Nagle off on the broker too, so that its PUBACK and PUBLISH to one client are not
        // held back; the figures then show the clients.
        xConf.write(u"per_listener_settings false\nallow_anonymous true\npersistence false\nset_tcp_nodelay true\n"
                    u"log_dest stderr\nlog_type error\nlog_type warning\nlog_type notice\nlog_type information\n"
                    u"listener %1 127.0.0.1\nlistener %2 127.0.0.1\ncafile %3\ncertfile %4\nkeyfile %5\n"_s.arg(wPort)
                        .arg(wTlsPort)
                        .arg(xDir.filePath(u"ca.crt"_s), xDir.filePath(u"broker.crt"_s), xDir.filePath(u"broker.key"_s))
                        .toUtf8());
        xConf.close();
        xProc.setProcessChannelMode(QProcess::MergedChannels);
        xProc.start(sProgram, {u"-c"_s, sConf});
        QElapsedTimer xTime;
        xTime.start();
        QByteArray Out;
        while (xTime.elapsed() < 10000 && xProc.state() != QProcess::NotRunning) {
            xProc.waitForReadyRead(100);
            Out += xProc.readAll();
            if (Out.contains(" running"))
                return true;
        }
        std::fprintf(stderr, "mosquitto did not start:\n%s\n", Out.constData());
        return false;
    }
    ~TBroker()
    {
        if (xProc.state() != QProcess::NotRunning) {
            xProc.terminate();
            if (!xProc.waitForFinished(3000))
                xProc.kill();
            xProc.waitForFinished(3000);
        }
    }

    quint16 wPort = 0;
    quint16 wTlsPort = 0;
    QTemporaryDir xDir;
    QProcess xProc;
};

// sCaFile empty: plain TCP; else TLS verified against that CA.
std::optional<std::vector<double>> RunOursF(quint16 wPort, const QString& sCaFile, TMQTTQOSType eQos, int iMessages)
{
    const QString sTopic = u"bench/ours/%1"_s.arg(int(eQos));
    TMQTTClient xClient(nullptr, std::make_unique<TQtTransport>(), &TQtOneShotTimer::xCreateF);
    xClient.SetHost(u"127.0.0.1"_s);
    xClient.SetPort(wPort);
    if (!sCaFile.isEmpty()) {
        TTransportOptions xTls;
        xTls.fTls = true;
        xTls.sCaFile = sCaFile;
        xClient.SetLinkOptions(xTls);
    }
    xClient.SetClientID(u"bench_ours_%1"_s.arg(int(eQos)));
    xClient.SetClean(true);

    QEventLoop xLoop;
    QTimer xGuard;
    xGuard.setSingleShot(true);
    QObject::connect(&xGuard, &QTimer::timeout, &xLoop, [&] { xLoop.exit(1); });
    xGuard.start(iTimeoutMs);

    std::vector<double> Us;
    Us.reserve(std::size_t(iMessages));
    int i = 0;
    QString sExpected;
    TClock::time_point t0;
    const auto PublishNext = [&] {
        sExpected = QString::number(i);
        t0 = TClock::now();
        xClient.Publish(sTopic, sExpected, eQos, false);
    };
    bool fStarted = false;
    xClient.OnOnline = [&](QObject*) { xClient.Subscribe(sTopic, eQos); };
    // The SUBACK marks the subscription; the first publish waits for it.
    xClient.OnDebug = [&](QObject*, const QString&) {
        if (fStarted)
            return;
        QTimer::singleShot(0, &xLoop, [&] {
            if (fStarted || xClient.Subscriptions.isEmpty() ||
                (quint32(xClient.Subscriptions[0].iObject) & 0xFF00u) != 0xFF00u)
                return;
            fStarted = true;
            // No debug listener while measuring: the libmosquitto run has no log callback either.
            xClient.OnDebug = nullptr;
            PublishNext();
        });
    };
    xClient.OnMsg = [&](QObject*, const QString& sTopicIn, const QString& sMessage, TMQTTQOSType, bool) {
        if (sTopicIn != sTopic || sMessage != sExpected)
            return;
        const double dUs = UsSinceF(t0);
        if (i >= iWarmUp)
            Us.push_back(dUs);
        if (++i == iWarmUp + iMessages) {
            xLoop.exit(0);
            return;
        }
        // The next message once control is back in the loop, as the libmosquitto run publishes
        // after its loop call returned.
        QTimer::singleShot(0, &xLoop, PublishNext);
    };
    xClient.Activate(true);
    const int iRc = xLoop.exec();
    xClient.Activate(false);
    if (iRc != 0)
        return std::nullopt;
    return Us;
}

struct TLibState
{
    bool fSubscribed = false;
    bool fReceived = false;
    const char* pExpected = nullptr;
    std::string sTopic;
};

std::optional<std::vector<double>> RunLibmosquittoF(quint16 wPort, const QString& sCaFile, int iQos, int iMessages)
{
    TLibState xState;
    xState.sTopic = "bench/lib/" + std::to_string(iQos);
    const std::string sID = "bench_lib_" + std::to_string(iQos);
    mosquitto* pMosq = mosquitto_new(sID.c_str(), true, &xState);
    if (!pMosq)
        return std::nullopt;
    mosquitto_int_option(pMosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V31);
    mosquitto_int_option(pMosq, MOSQ_OPT_TCP_NODELAY, 1);
    const QByteArray xCaFile = sCaFile.toLocal8Bit();
    if (!sCaFile.isEmpty() &&
        mosquitto_tls_set(pMosq, xCaFile.constData(), nullptr, nullptr, nullptr, nullptr) != MOSQ_ERR_SUCCESS) {
        mosquitto_destroy(pMosq);
        return std::nullopt;
    }
    mosquitto_subscribe_callback_set(
        pMosq, [](mosquitto*, void* pObj, int, int, const int*) { static_cast<TLibState*>(pObj)->fSubscribed = true; });
    mosquitto_message_callback_set(pMosq, [](mosquitto*, void* pObj, const mosquitto_message* pMsg) {
        auto* p = static_cast<TLibState*>(pObj);
        if (p->pExpected && p->sTopic == pMsg->topic &&
            std::string(p->pExpected) ==
                std::string(static_cast<const char*>(pMsg->payload), std::size_t(pMsg->payloadlen)))
            p->fReceived = true;
    });
    std::optional<std::vector<double>> Result;
    const auto xDeadline = TClock::now() + std::chrono::milliseconds(iTimeoutMs);
    const auto fLoopUntilF = [&](const bool& fFlag) {
        while (!fFlag) {
            if (mosquitto_loop(pMosq, 1000, 1) != MOSQ_ERR_SUCCESS || TClock::now() > xDeadline)
                return false;
        }
        return true;
    };
    if (mosquitto_connect(pMosq, "127.0.0.1", wPort, 10) == MOSQ_ERR_SUCCESS &&
        mosquitto_subscribe(pMosq, nullptr, xState.sTopic.c_str(), iQos) == MOSQ_ERR_SUCCESS &&
        fLoopUntilF(xState.fSubscribed)) {
        std::vector<double> Us;
        Us.reserve(std::size_t(iMessages));
        bool fOk = true;
        for (int i = 0; fOk && i < iWarmUp + iMessages; ++i) {
            const std::string sPayload = std::to_string(i);
            xState.pExpected = sPayload.c_str();
            xState.fReceived = false;
            const TClock::time_point t0 = TClock::now();
            fOk = mosquitto_publish(pMosq, nullptr, xState.sTopic.c_str(), int(sPayload.size()), sPayload.c_str(), iQos,
                                    false) == MOSQ_ERR_SUCCESS &&
                  fLoopUntilF(xState.fReceived);
            if (fOk && i >= iWarmUp)
                Us.push_back(UsSinceF(t0));
        }
        xState.pExpected = nullptr;
        if (fOk)
            Result = std::move(Us);
        mosquitto_disconnect(pMosq);
    }
    mosquitto_destroy(pMosq);
    return Result;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication xApp(argc, argv);
    int iMessages = 3000;
    if (argc > 1) {
        bool fOk = false;
        iMessages = QString::fromLocal8Bit(argv[1]).toInt(&fOk);
        if (!fOk || iMessages < iRounds) {
            std::fprintf(stderr, "usage: bench_latency [MESSAGES]\n");
            return 2;
        }
    }
    TBroker xBroker;
    if (!xBroker.fStartF())
        return 1;
    mosquitto_lib_init();
    std::printf("publish-to-delivery latency through mosquitto on 127.0.0.1 (TCP port %u, TLS port %u), MQTT 3.1, "
                "%d messages per client, link and QoS in %d alternating rounds (each after %d warm-up messages)\n",
                unsigned(xBroker.wPort), unsigned(xBroker.wTlsPort), iMessages, iRounds, iWarmUp);
    std::printf("%-14s %4s %4s %12s %12s %12s\n", "client", "link", "QoS", "median us", "p99 us", "mean us");
    int iRc = 0;
    for (const bool fTls : {false, true})
        for (const int iQos : {0, 1}) {
            const quint16 wPort = fTls ? xBroker.wTlsPort : xBroker.wPort;
            const QString sCaFile = fTls ? xBroker.xDir.filePath(u"ca.crt"_s) : QString();
            const char* pLink = fTls ? "TLS" : "TCP";
            // Rounds alternate which client goes first, so that a drift of the machine's load
            // weighs on both alike; the samples of all rounds are pooled.
            std::vector<double> Ours;
            std::vector<double> Lib;
            bool fOursOk = true;
            bool fLibOk = true;
            for (int iRound = 0; iRound < iRounds; ++iRound) {
                const int n = iMessages / iRounds + (iRound < iMessages % iRounds ? 1 : 0);
                const auto RunOursP = [&] {
                    const auto x = RunOursF(wPort, sCaFile, static_cast<TMQTTQOSType>(iQos), n);
                    fOursOk = fOursOk && x.has_value();
                    if (x)
                        Ours.insert(Ours.end(), x->begin(), x->end());
                };
                const auto RunLibP = [&] {
                    const auto x = RunLibmosquittoF(wPort, sCaFile, iQos, n);
                    fLibOk = fLibOk && x.has_value();
                    if (x)
                        Lib.insert(Lib.end(), x->begin(), x->end());
                };
                if (iRound % 2 == 0) {
                    RunOursP();
                    RunLibP();
                } else {
                    RunLibP();
                    RunOursP();
                }
            }
            for (const auto& [pName, fOk, Run] :
                 {std::tuple{"TMQTTClient", fOursOk, &Ours}, std::tuple{"libmosquitto", fLibOk, &Lib}}) {
                if (!fOk || Run->empty()) {
                    std::printf("%-14s %4s %4d  failed\n", pName, pLink, iQos);
                    iRc = 1;
                    continue;
                }
                const TStats x = StatsF(*Run);
                std::printf("%-14s %4s %4d %12.1f %12.1f %12.1f\n", pName, pLink, iQos, x.dMedianUs, x.dP99Us,
                            x.dMeanUs);
            }
            std::fflush(stdout);
        }
    mosquitto_lib_cleanup();
    return iRc;
}
