// The MQTT panel against real brokers on loopback, with the program's transport and timers:
// connecting and its log lines, values from mosquitto_pub reaching the matching items, the
// publish button reaching mosquitto_sub, a broker that stops and comes back, a broker that
// wants a login, and aedes (strict about client identifiers) on a computer with a long name.

#include "Vx/core/VxConsoleWin.h"
#include "Vx/mqtt/VxMqttGuiBase.h"
#include "Vx/mqtt/VxMqttLiPub.h"
#include "Vx/mqtt/VxMqttLiSub.h"
#include "Vx/mqtt/VxMqttListSub.h"
#include "mqtt/uMQTT.h"
#include "platform/qt/QtOneShotTimer.h"
#include "platform/qt/QtTransport.h"
#include "platform/widgets/Controls.h"
#include "tests/integration/mqtt/BrokerProcess.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QHostInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBlock>
#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using TestSupport::fWaitForF;

namespace {

const QString sBase = u"velm/AB:CD:EF:01:02:03"_s;
// Set in the child process that runs inside its own UTS namespace.
constexpr const char* csUtsChild = "TESSARO_UTS_CHILD";
const QString sLongHostName = u"tessaro-test-host-name-30-chrs"_s;

QStringList PeerArgsF(quint16 wPort, const QStringList& Rest)
{
    return QStringList{u"-V"_s, u"mqttv31"_s, u"-h"_s, u"127.0.0.1"_s, u"-p"_s, QString::number(wPort)} + Rest;
}

bool fPubF(quint16 wPort, const QString& sTopic, const QString& sValue, const QStringList& Extra = {})
{
    const TestSupport::TRun r = TestSupport::RunF(
        sProgramPathF(u"mosquitto_pub"_s), PeerArgsF(wPort, QStringList{u"-t"_s, sTopic, u"-m"_s, sValue} + Extra));
    EXPECT_EQ(r.iExit, 0) << r.sOut.toStdString() << r.sErr.toStdString();
    return r.iExit == 0;
}

// The panel as the program sets it up: Qt transport and timers, a login from the settings.
class TPanelRig
{
public:
    TPanelRig(quint16 wPort, const TMqttCredentials& xLogin)
    {
        TfrVxMqttGuiBase::SetClientFactoryP([](QObject* xOwner) {
            return new TMQTTClient(xOwner, std::make_unique<TQtTransport>(), &TQtOneShotTimer::xCreateF);
        });
        TfrVxMqttGuiBase::SetCredentialsSourceP([xLogin] { return xLogin; });
        fr = TFrameVx::xCreateF<TfrVxMqttGuiBase>(nullptr);
        fr->resize(635, 502);
        fr->xMqtt->SetHost(u"127.0.0.1"_s);
        fr->xMqtt->SetPort(wPort);
        fr->SetBaseTopic(sBase);
        // In sight, as the user has it: a hidden panel shows its values once it is shown.
        fr->show();
    }
    ~TPanelRig()
    {
        delete std::exchange(fr, nullptr);
        TfrVxMqttGuiBase::SetClientFactoryP({});
        TfrVxMqttGuiBase::SetCredentialsSourceP({});
    }

    QStringList LogF() const
    {
        QStringList s;
        for (QTextBlock b = fr->mmo->document()->firstBlock(); b.isValid(); b = b.next())
            if (!b.text().isEmpty())
                s.append(b.text().section(u'|', 1));
        return s;
    }
    bool fLogHasF(const QString& sText) const { return LogF().contains(sText); }
    QString sLogF() const { return LogF().join(u'\n'); }
    bool fWaitLogF(const QString& sText, int iMs = 10000) const
    {
        return fWaitForF([&] { return fLogHasF(sText); }, iMs);
    }
    bool fLogStartsF(const QString& sStart) const
    {
        const QStringList Log = LogF();
        return std::any_of(Log.cbegin(), Log.cend(), [&](const QString& s) { return s.startsWith(sStart); });
    }
    // The log without the debug lines.
    QStringList PlainLogF() const
    {
        QStringList s;
        for (const QString& sLine : LogF())
            if (!sLine.startsWith(u"~ "_s) && !sLine.startsWith(u"  header "_s) &&
                !sLine.startsWith(u"SUBSCRIPTION ["_s))
                s.append(sLine);
        return s;
    }
    // Online, and the broker acknowledged every renewed subscription (the client's debug
    // line of each SUBACK; "Debug" must be ticked). The client's own list cannot tell: the
    // renewal after a connect leaves its entries as they were.
    bool fWaitSubscribedF(int iMs = 10000) const
    {
        static const QRegularExpression xSubAck(u"^~ Message \\d+ done\\.$"_s);
        return fWaitForF(
            [&] {
                if (!fr->xMqtt->Online())
                    return false;
                const QStringList Log = LogF();
                const auto n = std::count_if(Log.cbegin(), Log.cend(),
                                             [](const QString& x) { return xSubAck.match(x).hasMatch(); });
                return n >= fr->xMqtt->Subscriptions.size();
            },
            iMs);
    }
    QString sValueF(const QString& sSub) const
    {
        return static_cast<TfrVxMqttListSub*>(fr->xListSub)->xFindF(sSub)->edValue->text();
    }

    TfrVxMqttGuiBase* fr = nullptr;
};

const TMqttCredentials xDefaultLogin{u"admin"_s, u"bluejays"_s};

// Connect, the log lines, and values from an independent publisher reaching the matching
// item only.
void ConnectAndReceiveP(TBrokerProcess& Broker)
{
    const quint16 wPort = Broker.wPortF();
    TPanelRig p(wPort, xDefaultLogin);
    p.fr->xSubAddF(u"digimatic/value"_s);
    p.fr->xSubAddF(u"other"_s);
    // The wildcard brings in suffixes in any letter case; the items match them without
    // regard to case.
    p.fr->xSubAddF(u"#"_s);
    p.fr->cbxDebug->setChecked(true);
    p.fr->ConnectP();
    ASSERT_TRUE(p.fWaitSubscribedF()) << p.sLogF().toStdString();
    p.fr->cbxDebug->setChecked(false);

    // Subscribing before the connect logs the SUBSCRIBE packets (then dropped); the client
    // renews them after the CONNACK.
    const QStringList Log = p.PlainLogF().mid(3);
    ASSERT_GE(Log.size(), 7) << p.sLogF().toStdString();
    EXPECT_EQ(Log[0], u"Client [ON]"_s);
    const QString sId = p.fr->xMqtt->ClientID();
    EXPECT_LE(sId.size(), 23) << sId.toStdString();
    EXPECT_TRUE(sId.startsWith(u"tessaro_"_s + sComputerNameF().left(6))) << sId.toStdString();
    EXPECT_TRUE(QRegularExpression(u"_CID\\d+$"_s).match(sId).hasMatch()) << sId.toStdString();
    EXPECT_EQ(Log[1], u"Client ["_s + sId + u"]"_s);
    EXPECT_TRUE(Log[2].startsWith(u"CONNECT admin ***"_s)) << Log[2].toStdString();
    EXPECT_EQ(Log[3], u"**Connected ["_s + sId + u"]"_s);
    EXPECT_EQ(Log.mid(4, 3),
              (QStringList{u"SUBSCRIBE digimatic/value  [1+]"_s, u"SUBSCRIBE other  [1+]"_s, u"SUBSCRIBE #  [1+]"_s}));
    EXPECT_FALSE(p.sLogF().contains(u"bluejays"_s));
    EXPECT_FALSE(p.fr->acConnect->isEnabled());
    EXPECT_TRUE(p.fr->acDisconnect->isEnabled());

    ASSERT_TRUE(fPubF(wPort, sBase + u"/digimatic/value"_s, u"12.5"_s));
    EXPECT_TRUE(fWaitForF([&] { return p.sValueF(u"digimatic/value"_s) == u"12.5"_s; }, 5000));
    // Through the wildcard: the suffix matches without regard to case.
    ASSERT_TRUE(fPubF(wPort, sBase + u"/Digimatic/Value"_s, u"12.6"_s));
    EXPECT_TRUE(fWaitForF([&] { return p.sValueF(u"digimatic/value"_s) == u"12.6"_s; }, 5000));
    // A suffix that no item has reaches none; the items are visited in order and the
    // marker below comes after it.
    ASSERT_TRUE(fPubF(wPort, sBase + u"/digimatic/value/x"_s, u"99"_s));
    ASSERT_TRUE(fPubF(wPort, sBase + u"/other"_s, u"marker"_s));
    ASSERT_TRUE(fWaitForF([&] { return p.sValueF(u"other"_s) == u"marker"_s; }, 5000));
    EXPECT_EQ(p.sValueF(u"digimatic/value"_s), u"12.6"_s);
    EXPECT_TRUE(p.sValueF(u"#"_s).isEmpty()) << "the wildcard item itself receives nothing";
}

class PanelBroker : public ::testing::TestWithParam<TBrokerKind>
{
protected:
    void SetUp() override { ASSERT_TRUE(Broker.fStartF()); }
    TBrokerProcess Broker{GetParam()};
};

} // namespace

TEST_P(PanelBroker, ConnectAndReceive)
{
    ConnectAndReceiveP(Broker);
}

INSTANTIATE_TEST_SUITE_P(Brokers, PanelBroker, ::testing::Values(TBrokerKind::Mosquitto, TBrokerKind::Aedes),
                         [](const auto& i) { return i.param == TBrokerKind::Mosquitto ? "mosquitto" : "aedes"; });

TEST(PanelMosquitto, PublishDebugSubscriptionListAndBrokerRestart)
{
    TBrokerProcess Broker(TBrokerKind::Mosquitto);
    ASSERT_TRUE(Broker.fStartF());
    const quint16 wPort = Broker.wPortF();
    TPanelRig p(wPort, xDefaultLogin);
    TfrVxMqttLiSub* xValue = p.fr->xSubAddF(u"digimatic/value"_s);
    TfrVxMqttLiPub* xReq = p.fr->xPubAddF(u"digimatic/request/set"_s);
    p.fr->cbxDebug->setChecked(true);
    p.fr->ConnectP();
    ASSERT_TRUE(p.fWaitSubscribedF()) << p.sLogF().toStdString();
    p.fr->cbxDebug->setChecked(false);

    // The publish button reaches an independent subscriber with QoS 1, not retained.
    QProcess xSub;
    ASSERT_TRUE(
        TestSupport::fStartAndWaitForLineF(xSub, sProgramPathF(u"stdbuf"_s),
                                           QStringList{u"-oL"_s, sProgramPathF(u"mosquitto_sub"_s)} +
                                               PeerArgsF(wPort, {u"-d"_s, u"-v"_s, u"-C"_s, u"1"_s, u"-q"_s, u"1"_s,
                                                                 u"-t"_s, sBase + u"/digimatic/request/set"_s}),
                                           u"SUBACK"_s));
    xReq->edValue->setText(u"0"_s);
    xReq->btnPublish->click();
    ASSERT_TRUE(fWaitForF([&] { return xSub.state() == QProcess::NotRunning; }, 5000));
    const QString sSubOut = xSub.property("tessaroOutput").toString() + QString::fromLocal8Bit(xSub.readAll());
    EXPECT_TRUE(sSubOut.contains(u"received PUBLISH (d0, q1, r0"_s)) << sSubOut.toStdString();
    EXPECT_TRUE(sSubOut.contains(sBase + u"/digimatic/request/set 0"_s)) << sSubOut.toStdString();
    EXPECT_TRUE(fWaitForF([&] { return p.fr->xMqtt->InFlight->Count() == 0; }, 5000)) << "PUBACK missing";

    // Debug lines only while "Debug" is ticked.
    p.fr->acLogClear->trigger();
    ASSERT_TRUE(fPubF(wPort, sBase + u"/digimatic/value"_s, u"1.0"_s));
    ASSERT_TRUE(fWaitForF([&] { return xValue->edValue->text() == u"1.0"_s; }, 5000));
    EXPECT_FALSE(p.sLogF().contains(u"SUBSCRIPTION ["_s)) << p.sLogF().toStdString();
    EXPECT_FALSE(p.sLogF().contains(u"  header"_s)) << p.sLogF().toStdString();
    p.fr->cbxDebug->setChecked(true);
    ASSERT_TRUE(fPubF(wPort, sBase + u"/digimatic/value"_s, u"2.0"_s));
    ASSERT_TRUE(fWaitForF([&] { return xValue->edValue->text() == u"2.0"_s; }, 5000));
    EXPECT_TRUE(p.fLogHasF(u"  header PUBLISH "_s)) << p.sLogF().toStdString();
    EXPECT_TRUE(p.fLogHasF(u"SUBSCRIPTION ["_s + sBase + u"/digimatic/value] = \"2.0\" "_s + QosNames[0] + u"[]"_s))
        << p.sLogF().toStdString();
    p.fr->cbxDebug->setChecked(false);

    // "MQTT Subscriptions auflisten".
    p.fr->acLogClear->trigger();
    p.fr->acSubList->trigger();
    EXPECT_EQ(p.LogF(), (QStringList{u"1 subscriptions:"_s, u" "_s + sBase + u"/digimatic/value"_s}));

    // The broker goes away and comes back: the client reconnects by itself and renews the
    // subscription, and values arrive again.
    p.fr->acLogClear->trigger();
    Broker.StopP();
    ASSERT_TRUE(p.fWaitLogF(u"**Disconnected. Unexpectedly."_s)) << p.sLogF().toStdString();
    EXPECT_TRUE(p.fr->acConnect->isEnabled());
    EXPECT_FALSE(p.fr->acDisconnect->isEnabled());
    p.fr->cbxDebug->setChecked(true);
    ASSERT_TRUE(Broker.fStartF());
    ASSERT_TRUE(p.fWaitSubscribedF(20000)) << p.sLogF().toStdString();
    EXPECT_TRUE(p.fLogHasF(u"**Connected ["_s + p.fr->xMqtt->ClientID() + u"]"_s));
    // The renewal is acknowledged, so the item declared before the first connect reads so too.
    EXPECT_TRUE(fWaitForF(
        [&] {
            TMQTTSubscriptionState xRenewed;
            return fSubscriptionStateF(*p.fr->xMqtt, sBase + u"/digimatic/value"_s, xRenewed) &&
                   xRenewed.fAcknowledgedF();
        },
        5000));
    EXPECT_FALSE(p.fr->acConnect->isEnabled());
    ASSERT_TRUE(fPubF(wPort, sBase + u"/digimatic/value"_s, u"3.0"_s, {u"-r"_s}));
    EXPECT_TRUE(fWaitForF([&] { return xValue->edValue->text() == u"3.0"_s; }, 5000));

    // An item added while online: its entry is acknowledged with the granted QoS, and the
    // retained value the broker holds arrives with the marker.
    ASSERT_TRUE(fPubF(wPort, sBase + u"/late"_s, u"kept"_s, {u"-r"_s}));
    TfrVxMqttLiSub* xLate = p.fr->xSubAddF(u"late"_s);
    TMQTTSubscriptionState xState;
    EXPECT_TRUE(fWaitForF(
        [&] { return fSubscriptionStateF(*p.fr->xMqtt, sBase + u"/late"_s, xState) && xState.fAcknowledgedF(); },
        5000));
    EXPECT_EQ(xState.eQos, qtAT_MOST_ONCE);
    EXPECT_TRUE(fWaitForF([&] { return xLate->edValue->text() == u"kept"_s; }, 5000));
    EXPECT_FALSE(xLate->pnlRetained->isHidden());
}

TEST(PanelMosquitto, LoginFromTheSettings)
{
    TBrokerProcess Broker(TBrokerKind::Mosquitto);
    Broker.RequireLoginP(u"admin"_s, u"bluejays"_s);
    ASSERT_TRUE(Broker.fStartF());
    {
        TPanelRig p(Broker.wPortF(), xDefaultLogin);
        p.fr->ConnectP();
        EXPECT_TRUE(fWaitForF([&] { return p.fLogStartsF(u"**Connected ["_s); }, 10000)) << p.sLogF().toStdString();
    }
    struct TCase
    {
        const char* sName;
        TMqttCredentials xLogin;
    };
    for (const TCase& c : {TCase{"wrong password", {u"admin"_s, u"wrong"_s}}, TCase{"unknown user", {u"x"_s, u"y"_s}},
                           TCase{"no login", {}}}) {
        SCOPED_TRACE(c.sName);
        TPanelRig p(Broker.wPortF(), c.xLogin);
        p.fr->cbxDebug->setChecked(true);
        p.fr->ConnectP();
        ASSERT_TRUE(p.fWaitLogF(u"Client [off]"_s)) << p.sLogF().toStdString();
        const QStringList Log = p.LogF();
        EXPECT_TRUE(Log.contains(u"~ Connection NOT AUTHORISED"_s)) << p.sLogF().toStdString();
        EXPECT_FALSE(p.sLogF().contains(u"**Connected"_s));
        EXPECT_FALSE(p.fr->xMqtt->Enabled()) << "a refused login switches the client off";
        if (!c.xLogin.sPassword.isEmpty()) {
            EXPECT_FALSE(p.sLogF().contains(c.xLogin.sPassword)) << "the password never reaches the log";
        }
    }
}

// aedes refuses identifiers longer than 23 characters. On a computer with a 30-character name
// the panel shortens the name part; the test gives itself that name in a UTS namespace of its
// own (a child run of this test under unshare).
TEST(PanelAedes, LongComputerName)
{
    if (qEnvironmentVariableIsSet(csUtsChild)) {
        ASSERT_EQ(QHostInfo::localHostName(), sLongHostName);
        ASSERT_EQ(sComputerNameF().size(), 30);
        TBrokerProcess Broker(TBrokerKind::Aedes);
        ASSERT_TRUE(Broker.fStartF());
        ConnectAndReceiveP(Broker);
        // What the shortening avoids: the whole name makes an identifier that aedes refuses,
        // and the refused client switches itself off.
        TPanelRig p(Broker.wPortF(), xDefaultLogin);
        p.fr->xMqtt->SetClientID(u"tessaro_"_s + sComputerNameF() + u"_CID12345"_s);
        p.fr->cbxDebug->setChecked(true);
        p.fr->ConnectP();
        EXPECT_TRUE(p.fWaitLogF(u"Client [off]"_s)) << p.sLogF().toStdString();
        EXPECT_TRUE(p.fLogHasF(u"~ Connection "_s + RcNames[2])) << p.sLogF().toStdString();
        EXPECT_FALSE(p.fLogStartsF(u"**Connected"_s));
        return;
    }
    const TestSupport::TRun Probe = TestSupport::RunF(sProgramPathF(u"unshare"_s), {u"--uts"_s, u"true"_s});
    if (Probe.iExit != 0)
        GTEST_SKIP() << "unshare --uts is not permitted here (it needs root or CAP_SYS_ADMIN): "
                     << Probe.sErr.toStdString();
    qputenv(csUtsChild, "1");
    const TestSupport::TRun r = TestSupport::RunF(
        sProgramPathF(u"unshare"_s),
        {u"--uts"_s, u"sh"_s, u"-c"_s, u"hostname \"$1\" && exec \"$2\" --gtest_filter=PanelAedes.LongComputerName"_s,
         u"sh"_s, sLongHostName, QCoreApplication::applicationFilePath()},
        120000);
    qunsetenv(csUtsChild);
    EXPECT_EQ(r.iExit, 0) << r.sOut.toStdString() << r.sErr.toStdString();
    EXPECT_TRUE(r.sOut.contains(u"[  PASSED  ] 1 test"_s)) << r.sOut.toStdString();
}
