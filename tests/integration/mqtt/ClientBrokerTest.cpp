// The client against real brokers on loopback: mosquitto and aedes, with mosquitto_pub and
// mosquitto_sub speaking MQTT 3.1 as independent peers, and the gateway simulator.

#include "mqtt/uMQTTComps.h"
#include "platform/qt/QtOneShotTimer.h"
#include "platform/qt/QtTransport.h"
#include "tests/integration/mqtt/BrokerProcess.h"
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QVariant>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using TestSupport::fWaitForF;

namespace {

struct TReceived
{
    QString sTopic;
    QString sMessage;
    TMQTTQOSType eQos;
    bool fRetained;
};

// A client with every event recorded; Events keeps the order of connect attempts ("connect"),
// "online" and "offline".
class TProbe
{
public:
    TProbe(quint16 wPort, const QString& sClientID)
    {
        Client.SetHost(u"127.0.0.1"_s);
        Client.SetPort(wPort);
        Client.SetClientID(sClientID);
        Client.OnOnline = [this](QObject*) {
            ++iOnline;
            Events.append(u"online"_s);
        };
        Client.OnOffline = [this](QObject*, bool fGraceful) {
            Offline.push_back(fGraceful);
            Events.append(u"offline"_s);
        };
        Client.OnEnableChange = [this](QObject*) { ++iEnableChanges; };
        Client.OnDebug = [this](QObject*, const QString& s) {
            Debugs.append(s);
            if (s.startsWith(u"Connecting to"_s))
                Events.append(u"connect"_s);
        };
        Client.OnMsg = [this](QObject*, const QString& t, const QString& m, TMQTTQOSType q, bool r) {
            Msgs.push_back({t, m, q, r});
        };
    }

    qsizetype iAttemptsF() const { return Events.count(u"connect"_s); }

    bool fGoOnlineF()
    {
        Client.Activate(true);
        return fWaitForF([&] { return Client.Online(); }, 10000);
    }

    bool fSubscribedF(const QString& sTopic, TMQTTQOSType eQos)
    {
        Client.Subscribe(sTopic, eQos);
        return fWaitForF(
            [&] {
                for (const TMQTTTopic& x : Client.Subscriptions)
                    if (x.sText == sTopic)
                        return (quint32(x.iObject) & 0xFF00u) == 0xFF00u;
                return false;
            },
            5000);
    }

    const TReceived* xFindF(const QString& sTopic, const QString& sMessage) const
    {
        for (const TReceived& x : Msgs)
            if (x.sTopic == sTopic && x.sMessage == sMessage)
                return &x;
        return nullptr;
    }

    TMQTTClient Client{nullptr, std::make_unique<TQtTransport>(), &TQtOneShotTimer::xCreateF};
    int iOnline = 0;
    QStringList Events;
    std::vector<bool> Offline;
    int iEnableChanges = 0;
    QStringList Debugs;
    std::vector<TReceived> Msgs;
};

// mosquitto_pub or mosquitto_sub speaking MQTT 3.1 to the broker under test.
QStringList PeerArgsF(quint16 wPort, const QStringList& Rest)
{
    return QStringList{u"-V"_s, u"mqttv31"_s, u"-h"_s, u"127.0.0.1"_s, u"-p"_s, QString::number(wPort)} + Rest;
}

bool fRunPubF(quint16 wPort, const QStringList& Rest)
{
    QProcess xPub;
    xPub.setProcessChannelMode(QProcess::MergedChannels);
    xPub.start(sProgramPathF(u"mosquitto_pub"_s), PeerArgsF(wPort, Rest));
    if (!xPub.waitForFinished(10000) || xPub.exitCode() != 0) {
        ADD_FAILURE() << "mosquitto_pub failed: " << xPub.readAll().toStdString();
        return false;
    }
    return true;
}

class BrokerTest : public ::testing::TestWithParam<TBrokerKind>
{
protected:
    void SetUp() override { ASSERT_TRUE(Broker.fStartF()); }

    TBrokerProcess Broker{GetParam()};
};

TEST_P(BrokerTest, ConnectIsAcceptedAsMqisdpLevel3)
{
    TProbe x(Broker.wPortF(), u"tessaro_it_connect"_s);
    ASSERT_TRUE(x.fGoOnlineF());
    EXPECT_TRUE(x.Debugs.contains(u"Connection ACCEPTED"_s));
    EXPECT_TRUE(x.Debugs.contains(u"Connecting to 127.0.0.1 on Port "_s + QString::number(Broker.wPortF())));
    // mosquitto writes "(p1" for protocol 3.1; the aedes script logs the CONNECT's own fields.
    const QString sExpected = GetParam() == TBrokerKind::Mosquitto ? u"as tessaro_it_connect (p1,"_s
                                                                   : u"CONNECT tessaro_it_connect MQIsdp 3"_s;
    EXPECT_TRUE(fWaitForF([&] { return Broker.sOutputF().contains(sExpected); }, 3000))
        << Broker.sOutputF().toStdString();

    x.Client.Activate(false);
    ASSERT_TRUE(fWaitForF([&] { return !x.Offline.empty(); }, 5000));
    EXPECT_EQ(x.Offline, std::vector<bool>{true});
}

TEST_P(BrokerTest, RoundTripsAtEveryQosBothWays)
{
    TProbe x(Broker.wPortF(), u"tessaro_it_qos"_s);
    ASSERT_TRUE(x.fGoOnlineF());
    const quint16 wPort = Broker.wPortF();
    for (const TMQTTQOSType eQos : {qtAT_MOST_ONCE, qtAT_LEAST_ONCE, qtEXACTLY_ONCE}) {
        const QString sQos = QString::number(int(eQos));
        SCOPED_TRACE("QoS " + sQos.toStdString());

        // Ours to an independent subscriber.
        const QString sOut = u"tessaro/it/out/"_s + sQos;
        QProcess xSub;
        // Line-buffered, so that the SUBACK line shows when it happens.
        ASSERT_TRUE(TestSupport::fStartAndWaitForLineF(
            xSub, sProgramPathF(u"stdbuf"_s),
            QStringList{u"-oL"_s, sProgramPathF(u"mosquitto_sub"_s)} +
                PeerArgsF(wPort, {u"-d"_s, u"-v"_s, u"-C"_s, u"1"_s, u"-q"_s, sQos, u"-t"_s, sOut}),
            u"SUBACK"_s));
        x.Client.Publish(sOut, u"out "_s + sQos, eQos, false);
        ASSERT_TRUE(fWaitForF([&] { return xSub.state() == QProcess::NotRunning; }, 5000));
        const QString sSubOut = xSub.property("tessaroOutput").toString() + QString::fromLocal8Bit(xSub.readAll());
        EXPECT_TRUE(sSubOut.contains(u"received PUBLISH (d0, q"_s + sQos)) << sSubOut.toStdString();
        EXPECT_TRUE(sSubOut.contains(sOut + u" out "_s + sQos)) << sSubOut.toStdString();
        EXPECT_TRUE(fWaitForF([&] { return x.Client.InFlight->Count() == 0; }, 5000)) << "handshake unfinished";

        // An independent publisher to ours.
        const QString sIn = u"tessaro/it/in/"_s + sQos;
        ASSERT_TRUE(x.fSubscribedF(sIn, eQos));
        ASSERT_TRUE(fRunPubF(wPort, {u"-q"_s, sQos, u"-t"_s, sIn, u"-m"_s, u"in "_s + sQos}));
        ASSERT_TRUE(fWaitForF([&] { return x.xFindF(sIn, u"in "_s + sQos) != nullptr; }, 5000));
        const auto* pIn = x.xFindF(sIn, u"in "_s + sQos);
        ASSERT_NE(pIn, nullptr);
        EXPECT_EQ(pIn->eQos, eQos);
        EXPECT_FALSE(pIn->fRetained);
        EXPECT_EQ(x.Client.Releasables->Count(), 0);
    }
    EXPECT_TRUE(x.Client.Online());
    EXPECT_TRUE(x.Offline.empty());
}

TEST_P(BrokerTest, RestartedBrokerIsReconnectedAndSubscriptionsRenewed)
{
    TProbe x(Broker.wPortF(), u"tessaro_it_restart"_s);
    x.Client.SetAutoSubscribe(true);
    ASSERT_TRUE(x.fGoOnlineF());
    ASSERT_TRUE(x.fSubscribedF(u"tessaro/it/restart"_s, qtAT_LEAST_ONCE));

    Broker.StopP();
    ASSERT_TRUE(fWaitForF([&] { return !x.Offline.empty(); }, 5000));
    EXPECT_EQ(x.Offline, std::vector<bool>{false});
    ASSERT_TRUE(Broker.fStartF());
    x.Debugs.clear();
    ASSERT_TRUE(fWaitForF([&] { return x.iOnline == 2; }, 20000));
    // Back online by its own new attempt (the 6 s between them are pinned in virtual time in
    // ClientTest): a connect after the loss, before the second "online", and no one enabled the
    // client again. Attempts the restarting broker refused may come in between.
    const qsizetype iLost = x.Events.indexOf(u"offline"_s);
    ASSERT_GE(iLost, 0);
    const QStringList Before{u"connect"_s, u"online"_s, u"offline"_s};
    EXPECT_EQ(x.Events.mid(0, iLost + 1), Before);
    const QStringList After = x.Events.mid(iLost + 1);
    EXPECT_TRUE(After.size() >= 2 && After.last() == u"online"_s && After.count(u"connect"_s) == After.size() - 1)
        << x.Events.join(u' ').toStdString();
    EXPECT_EQ(x.iEnableChanges, 1);
    EXPECT_TRUE(x.Debugs.contains(u"Connecting to 127.0.0.1 on Port "_s + QString::number(Broker.wPortF())));

    // The restarted broker knows nothing of the old subscription; only the renewal lets this in.
    ASSERT_TRUE(fWaitForF([&] { return x.Client.InFlight->Count() == 0; }, 5000)) << "renewal not acknowledged";
    ASSERT_TRUE(fRunPubF(Broker.wPortF(), {u"-q"_s, u"1"_s, u"-t"_s, u"tessaro/it/restart"_s, u"-m"_s, u"after"_s}));
    EXPECT_TRUE(fWaitForF([&] { return x.xFindF(u"tessaro/it/restart"_s, u"after"_s) != nullptr; }, 5000));
}

TEST_P(BrokerTest, GatewaySimulatorAnswersRequests)
{
    const QString sMac = u"AB:CD:EF:01:02:03"_s;
    const QString sBase = u"velm/"_s + sMac + u"/digimatic/"_s;
    QProcess xSim;
    ASSERT_TRUE(TestSupport::fStartAndWaitForLineF(
        xSim, sGatewaySimPathF(),
        {u"--host"_s, u"127.0.0.1"_s, u"--port"_s, QString::number(Broker.wPortF()), u"--mac"_s, sMac, u"--value"_s,
         u"10.000..12.500"_s, u"--retained"_s, u"9.999"_s, u"--every"_s, u"300"_s},
        u"READY"_s));

    TProbe x(Broker.wPortF(), u"tessaro_it_sim"_s);
    ASSERT_TRUE(x.fGoOnlineF());
    ASSERT_TRUE(x.fSubscribedF(sBase + u"value"_s, qtAT_MOST_ONCE));
    ASSERT_TRUE(fWaitForF([&] { return x.xFindF(sBase + u"value"_s, u"9.999"_s) != nullptr; }, 5000));
    const auto* pRetained = x.xFindF(sBase + u"value"_s, u"9.999"_s);
    ASSERT_NE(pRetained, nullptr);
    EXPECT_TRUE(pRetained->fRetained);

    x.Client.Publish(sBase + u"request/set"_s, u"0"_s, qtAT_LEAST_ONCE, false);
    QString sSimOut = xSim.property("tessaroOutput").toString();
    ASSERT_TRUE(fWaitForF(
        [&] {
            sSimOut += QString::fromLocal8Bit(xSim.readAll());
            return sSimOut.contains(u"(request 0)"_s) && sSimOut.count(u"(every)"_s) >= 2;
        },
        5000))
        << sSimOut.toStdString();
    // Every reading the simulator reports sending arrives, in range and not retained.
    const QRegularExpression xSent(u"SENT \\S+/value (\\d+\\.\\d{3}) \\((request 0|every)\\)"_s);
    int iChecked = 0;
    for (auto it = xSent.globalMatch(sSimOut); it.hasNext();) {
        const QString sValue = it.next().captured(1);
        const double dValue = sValue.toDouble();
        EXPECT_GE(dValue, 10.0);
        EXPECT_LE(dValue, 12.5);
        EXPECT_TRUE(fWaitForF([&] { return x.xFindF(sBase + u"value"_s, sValue) != nullptr; }, 3000))
            << sValue.toStdString();
        ++iChecked;
    }
    EXPECT_GE(iChecked, 3);
    for (const TReceived& r : x.Msgs) {
        if (r.sMessage != u"9.999"_s) {
            EXPECT_FALSE(r.fRetained);
        }
    }
    TestSupport::StopProcessP(xSim);
}

INSTANTIATE_TEST_SUITE_P(Brokers, BrokerTest, ::testing::Values(TBrokerKind::Mosquitto, TBrokerKind::Aedes),
                         [](const ::testing::TestParamInfo<TBrokerKind>& x) {
                             return x.param == TBrokerKind::Mosquitto ? std::string("mosquitto") : std::string("aedes");
                         });

TEST(BrokerLogin, RefusedLoginDisablesTheClientForGood)
{
    TBrokerProcess Broker(TBrokerKind::Mosquitto);
    Broker.RequireLoginP(u"gauge"_s, u"right-secret"_s);
    ASSERT_TRUE(Broker.fStartF());

    TProbe x(Broker.wPortF(), u"tessaro_it_login"_s);
    x.Client.SetUsername(u"gauge"_s);
    x.Client.SetPassword(u"wrong-secret"_s);
    x.Client.Activate(true);
    ASSERT_TRUE(fWaitForF([&] { return x.iEnableChanges == 2; }, 10000));
    EXPECT_TRUE(x.Debugs.contains(u"Connection NOT AUTHORISED"_s)) << x.Debugs.join(u'\n').toStdString();
    EXPECT_FALSE(x.Client.Enabled());
    // No reconnect. A second client, enabled only now, is refused at a port where nothing listens
    // and tries again on the same schedule; once it has, a retry of the first would have come
    // before: its timer was started earlier (the link closes when control is back in the loop,
    // before the second client's 100 ms start delay ends) and timers fire in the order they end.
    TProbe xWitness(TestSupport::iFreeTcpPortF(), u"tessaro_it_witness"_s);
    xWitness.Client.Activate(true);
    ASSERT_TRUE(fWaitForF([&] { return xWitness.iAttemptsF() >= 2; }, 20000));
    EXPECT_EQ(x.iAttemptsF(), 1) << x.Events.join(u' ').toStdString();
    EXPECT_TRUE(x.Offline.empty());
    EXPECT_EQ(x.iOnline, 0);

    x.Client.SetPassword(u"right-secret"_s);
    ASSERT_TRUE(x.fGoOnlineF());
}

} // namespace

namespace {

struct TBadArgs
{
    QStringList Args;
    const char* pExpected;
};

TEST(GatewaySimArguments, BadArgumentsAreRefusedWithAReason)
{
    const TBadArgs Cases[] = {
        {{u"--mac"_s, u"AB:CD"_s, u"--port"_s, u"abc"_s}, "--port needs a number"},
        {{u"--mac"_s, u"AB:CD"_s, u"--port"_s, u"70000"_s}, "--port needs a number"},
        {{u"--mac"_s, u"AB:CD"_s, u"--every"_s, u"-5"_s}, "--every needs a number"},
        {{u"--port"_s, u"1883"_s}, "--mac needs"},
        {{u"--mac"_s, u"AB/CD"_s}, "--mac needs"},
        {{u"--mac"_s, u"AB:CD"_s, u"--prefix"_s, u"v#"_s}, "--prefix must"},
        {{u"--mac"_s, u"AB:CD"_s, u"--value"_s, u"12..x"_s}, "is no range"},
        {{u"--mac"_s, u"AB:CD"_s, u"--value"_s, u"5..1"_s}, "is no range"},
    };
    for (const TBadArgs& x : Cases) {
        SCOPED_TRACE(x.Args.join(u' ').toStdString());
        QProcess xSim;
        xSim.setProcessChannelMode(QProcess::MergedChannels);
        xSim.start(sGatewaySimPathF(), x.Args);
        ASSERT_TRUE(xSim.waitForFinished(10000));
        EXPECT_EQ(xSim.exitCode(), 2);
        EXPECT_THAT(xSim.readAll().toStdString(), ::testing::HasSubstr(x.pExpected));
    }
}

} // namespace
