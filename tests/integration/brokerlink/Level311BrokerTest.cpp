// The client at MQTT 3.1.1 against real brokers on loopback: mosquitto and aedes take level 4,
// a kept session is found again after a reconnect, and a filter the broker refuses comes back
// as 0x80 and is reported while the rest of the SUBSCRIBE is granted.

#include "mqtt/uMQTTComps.h"
#include "platform/qt/QtOneShotTimer.h"
#include "platform/qt/QtTransport.h"
#include "tests/integration/mqtt/BrokerProcess.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using TestSupport::fWaitForF;

namespace {

// A level-4 client on the program's transport and timers, with its reports and messages kept.
class TProbe
{
public:
    TProbe(quint16 wPort, const QString& sClientID)
        : Client(nullptr, std::make_unique<TQtTransport>(), &TQtOneShotTimer::xCreateF)
    {
        Client.SetHost(u"127.0.0.1"_s);
        Client.SetPort(wPort);
        Client.SetClientID(sClientID);
        Client.SetProtocolLevel(plMQTT311);
        Client.OnReport = [this](QObject*, const QString& s, TMqttReportKind) { Reports.append(s); };
        Client.OnOffline = [this](QObject*, bool) { ++iOffline; };
        Client.OnMsg = [this](QObject*, const QString& t, const QString& m, TMQTTQOSType, bool) {
            Msgs.append(t + u'=' + m);
        };
    }

    bool fGoOnlineF()
    {
        Client.Activate(true);
        return fWaitForF([&] { return Client.Online(); }, 10000);
    }

    bool fAllAcknowledgedF()
    {
        return fWaitForF([&] { return Client.InFlight->Count() == 0; }, 5000);
    }

    bool fReportedF(const QString& sPart)
    {
        return fWaitForF([&] { return Reports.join(u'\n').contains(sPart); }, 5000);
    }

    TMQTTClient Client;
    QStringList Reports;
    QStringList Msgs;
    int iOffline = 0;
};

class Level311BrokerTest : public ::testing::TestWithParam<TBrokerKind>
{
protected:
    void SetUp() override { ASSERT_TRUE(Broker.fStartF()); }

    TBrokerProcess Broker{GetParam()};
};

TEST_P(Level311BrokerTest, ConnectsAtLevel4AndRoundTrips)
{
    TProbe x(Broker.wPortF(), u"tessaro311rt"_s);
    x.Client.SetClean(true);
    ASSERT_TRUE(x.fGoOnlineF());
    // mosquitto writes "p2" for protocol 3.1.1; the aedes script logs the CONNECT's own fields.
    const QString sExpected =
        GetParam() == TBrokerKind::Mosquitto ? u"as tessaro311rt (p2,"_s : u"CONNECT tessaro311rt MQTT 4"_s;
    EXPECT_TRUE(fWaitForF([&] { return Broker.sOutputF().contains(sExpected); }, 3000))
        << Broker.sOutputF().toStdString();
    EXPECT_TRUE(x.fReportedF(u"Neue Sitzung beim Broker (MQTT 3.1.1)."_s)) << x.Reports.join(u'\n').toStdString();

    for (const TMQTTQOSType eQos : {qtAT_MOST_ONCE, qtAT_LEAST_ONCE, qtEXACTLY_ONCE}) {
        const QString sTopic = u"tessaro/it311/"_s + QString::number(int(eQos));
        x.Client.Subscribe(sTopic, eQos);
        ASSERT_TRUE(x.fAllAcknowledgedF());
        x.Client.Publish(sTopic, u"v"_s + QString::number(int(eQos)), eQos, false);
        EXPECT_TRUE(fWaitForF([&] { return x.Msgs.contains(sTopic + u"=v"_s + QString::number(int(eQos))); }, 5000))
            << "QoS " << int(eQos);
        EXPECT_TRUE(x.fAllAcknowledgedF()) << "QoS " << int(eQos);
    }
    EXPECT_EQ(x.iOffline, 0);
}

TEST_P(Level311BrokerTest, KeptSessionIsPresentAfterReconnect)
{
    const QString sTopic = u"tessaro/it311/kept"_s;
    {
        TProbe x(Broker.wPortF(), u"tessaro311kept"_s);
        x.Client.SetClean(false);
        ASSERT_TRUE(x.fGoOnlineF());
        EXPECT_TRUE(x.fReportedF(u"Sitzung nicht vorhanden"_s)) << x.Reports.join(u'\n').toStdString();
        x.Client.Subscribe(sTopic, qtAT_LEAST_ONCE);
        ASSERT_TRUE(x.fAllAcknowledgedF());
        x.Client.Activate(false);
        ASSERT_TRUE(fWaitForF([&] { return x.iOffline == 1; }, 5000));
    }
    // Published while the client is away: the broker keeps it for the session.
    ASSERT_TRUE(
        TestSupport::fRunF(sProgramPathF(u"mosquitto_pub"_s),
                           {u"-V"_s, u"mqttv311"_s, u"-h"_s, u"127.0.0.1"_s, u"-p"_s, QString::number(Broker.wPortF()),
                            u"-q"_s, u"1"_s, u"-t"_s, sTopic, u"-m"_s, u"while away"_s}));

    TProbe y(Broker.wPortF(), u"tessaro311kept"_s);
    y.Client.SetClean(false);
    ASSERT_TRUE(y.fGoOnlineF());
    EXPECT_TRUE(y.fReportedF(u"Sitzung beim Broker fortgesetzt"_s)) << y.Reports.join(u'\n').toStdString();
    // Without subscribing again: the session brought the subscription and the message.
    EXPECT_TRUE(fWaitForF([&] { return y.Msgs.contains(sTopic + u"=while away"_s); }, 5000))
        << y.Msgs.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Brokers, Level311BrokerTest, ::testing::Values(TBrokerKind::Mosquitto, TBrokerKind::Aedes),
                         [](const ::testing::TestParamInfo<TBrokerKind>& xInfo) {
                             return xInfo.param == TBrokerKind::Mosquitto ? "mosquitto" : "aedes";
                         });

// A broker that refuses every filter under "tessaro/forbidden/": aedes through its
// authorisation hook, mosquitto through a plugin.
class Level311RefusalTest : public ::testing::TestWithParam<TBrokerKind>
{
protected:
    void SetUp() override
    {
        wPort = TestSupport::iFreeTcpPortF();
        if (GetParam() == TBrokerKind::Aedes) {
            ASSERT_TRUE(
                TestSupport::fStartAndWaitForLineF(xBroker, sProgramPathF(u"node"_s),
                                                   {QString::fromUtf8(TESSARO_AEDES_REFUSING),
                                                    QString::fromUtf8(TESSARO_AEDES_FOLDER), QString::number(wPort)},
                                                   u"READY"_s, 15000));
            return;
        }
#ifndef TESSARO_MOSQUITTO_REFUSING_PLUGIN
        GTEST_SKIP() << "mosquitto's plugin headers are missing (package mosquitto-dev)";
#else
        ASSERT_TRUE(xDir.isValid());
        const QString sConf = xDir.filePath(u"mosquitto.conf"_s);
        QFile xConf(sConf);
        ASSERT_TRUE(xConf.open(QIODevice::WriteOnly));
        xConf.write(
            u"listener %1 127.0.0.1\nallow_anonymous true\npersistence false\nplugin %2\nlog_dest stderr\n"_s.arg(wPort)
                .arg(QString::fromUtf8(TESSARO_MOSQUITTO_REFUSING_PLUGIN))
                .toUtf8());
        xConf.close();
        ASSERT_TRUE(TestSupport::fStartAndWaitForLineF(xBroker, sProgramPathF(u"mosquitto"_s), {u"-c"_s, sConf},
                                                       u" running"_s, 15000));
#endif
    }
    void TearDown() override
    {
        TestSupport::StopProcessP(xBroker);
    }

    QTemporaryDir xDir;
    QProcess xBroker;
    quint16 wPort = 0;
};

TEST_P(Level311RefusalTest, RefusedFilterComesBackAs0x80AndIsReported)
{
    TProbe x(wPort, u"tessaro311refused"_s);
    ASSERT_TRUE(x.fGoOnlineF());
    x.Client.Subscribe(TMQTTTopicList{{u"tessaro/allowed/a"_s, 1}, {u"tessaro/forbidden/b"_s, 1}});
    ASSERT_TRUE(x.fAllAcknowledgedF());
    EXPECT_TRUE(x.fReportedF(u"Der Broker lehnt das Abonnement \"tessaro/forbidden/b\" ab (SUBACK 0x80)."_s))
        << x.Reports.join(u'\n').toStdString();
    TMQTTSubscriptionState xState;
    ASSERT_TRUE(fSubscriptionStateF(x.Client, u"tessaro/allowed/a"_s, xState));
    EXPECT_TRUE(xState.fAcknowledgedF());
    EXPECT_EQ(xState.eQos, qtAT_LEAST_ONCE);
    EXPECT_FALSE(fSubscriptionStateF(x.Client, u"tessaro/forbidden/b"_s, xState));
    // The link stays: a refused filter is no reason to part.
    EXPECT_TRUE(x.Client.Online());
}

INSTANTIATE_TEST_SUITE_P(Brokers, Level311RefusalTest, ::testing::Values(TBrokerKind::Mosquitto, TBrokerKind::Aedes),
                         [](const ::testing::TestParamInfo<TBrokerKind>& xInfo) {
                             return xInfo.param == TBrokerKind::Mosquitto ? "mosquitto" : "aedes";
                         });

} // namespace
