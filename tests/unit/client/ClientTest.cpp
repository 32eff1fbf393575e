// The client session in virtual time: a scripted transport plays the broker, a virtual clock
// runs the connect, keep-alive and retry timers, so a 54-second retry sequence takes
// microseconds. Packets are compared as annotated hex.

#include "mqtt/uMQTTComps.h"
#include "platform/SysUtils.h"
#include "platform/fake/FakeTransport.h"
#include "platform/fake/VirtualClock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// "32 0B 0003 612F62" -> bytes; blanks are for the reader.
QByteArray H(const char* sHex)
{
    return QByteArray::fromHex(QByteArray(sHex).replace(' ', ""));
}

std::string Hex(const QByteArray& x)
{
    return x.toHex(' ').toUpper().toStdString();
}

std::vector<std::string> Hex(const QList<QByteArray>& List)
{
    std::vector<std::string> Out;
    for (const QByteArray& x : List)
        Out.push_back(Hex(x));
    return Out;
}

struct TMsg
{
    QString sTopic;
    QString sMessage;
    TMQTTQOSType eQos;
    bool fRetained;
    friend bool operator==(const TMsg&, const TMsg&) = default;
    friend void PrintTo(const TMsg& x, std::ostream* os)
    {
        *os << x.sTopic.toStdString() << "=" << x.sMessage.toStdString() << " q" << int(x.eQos) << " r" << x.fRetained;
    }
};

const QByteArray ConnAckAccepted = H("20 02 00 00");

class ClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto xLink = std::make_unique<TFakeTransport>(xClock);
        Link = xLink.get();
        Client = std::make_unique<TMQTTClient>(nullptr, std::move(xLink), xClock.TimerFactoryF());
        Client->SetHost(u"broker.test"_s);
        Client->OnDebug = [this](QObject* Sender, const QString& s) {
            EXPECT_EQ(Sender, Client.get());
            Debugs.append(s);
        };
        Client->OnEnableChange = [this](QObject*) { ++iEnableChanges; };
        Client->OnOnline = [this](QObject*) {
            ++iOnline;
            iSentAtOnline = Link->SentF().size();
        };
        Client->OnOffline = [this](QObject*, bool fGraceful) { Offline.push_back(fGraceful); };
        Client->OnMsg = [this](QObject*, const QString& t, const QString& m, TMQTTQOSType q, bool r) {
            Msgs.push_back(TMsg{t, m, q, r});
        };
        Client->OnFailure = [this](QObject*, TMqttFailure eReason, bool& fClose) {
            Failures.push_back({eReason, xClock.iNowMsF()});
            fClose = fCloseOnFailure;
        };
    }

    // A fresh client and a clean record, for tables of cases.
    void RestartP()
    {
        Client.reset();
        Debugs.clear();
        iEnableChanges = iOnline = 0;
        Offline.clear();
        Msgs.clear();
        Failures.clear();
        SentAfterConnAck.clear();
        SetUp();
    }

    // Enabled, link up, CONNECT answered with an accepted CONNACK; what was sent is taken, and
    // what the client sent in answer to the CONNACK is kept apart in SentAfterConnAck, so that a
    // test of the moment of going online sees it instead of an empty record.
    void GoOnlineP()
    {
        Client->Activate(true);
        xClock.AdvanceP(100);
        ASSERT_EQ(Link->eStateF(), TFakeTransport::TState::Connecting);
        Link->AcceptP();
        Link->TakeSentF();
        Link->FeedP(ConnAckAccepted);
        ASSERT_TRUE(Client->Online());
        SentAfterConnAck = Link->TakeSentF();
        Debugs.clear();
    }

    // Time of the next packet sent, advancing in 100 ms ticks up to iLimitMs.
    qint64 iNextSendAtF(qint64 iLimitMs)
    {
        const qsizetype n = Link->SentF().size();
        if (!xClock.fAdvanceUntilF([&] { return Link->SentF().size() > n; }, iLimitMs, 100))
            return -1;
        return xClock.iNowMsF();
    }

    int iDebugCountF(const QString& s) const { return int(Debugs.count(s)); }

    TVirtualClock xClock;
    TFakeTransport* Link = nullptr;
    std::unique_ptr<TMQTTClient> Client;
    QStringList Debugs;
    int iEnableChanges = 0;
    int iOnline = 0;
    qsizetype iSentAtOnline = -1;
    QList<QByteArray> SentAfterConnAck;
    std::vector<bool> Offline;
    std::vector<TMsg> Msgs;
    std::vector<std::pair<TMqttFailure, qint64>> Failures;
    bool fCloseOnFailure = true;
};

// ----- enabling, connecting, reconnecting ---------------------------------------------

TEST_F(ClientTest, ActivateTwiceChangesOnceAndConnectsAfter100Ms)
{
    Client->Activate(true);
    Client->Activate(true);
    EXPECT_EQ(iEnableChanges, 1);
    EXPECT_TRUE(Client->Enabled());
    xClock.AdvanceP(99);
    EXPECT_EQ(Link->iConnectCallsF(), 0);
    xClock.AdvanceP(1);
    EXPECT_EQ(Link->iConnectCallsF(), 1);
    EXPECT_EQ(Link->sLastHostF(), u"broker.test"_s);
    EXPECT_EQ(Link->wLastPortF(), 1883);
    EXPECT_THAT(Debugs, ElementsAre(u"Connecting to broker.test on Port 1883"_s));
}

TEST_F(ClientTest, ConnectCarriesGeneratedIdentifierKeptAcrossReconnects)
{
    int iAsked = 0;
    Client->OnClientID = [&](QObject*, QString& sID) {
        ++iAsked;
        EXPECT_EQ(sID, u"CID50123"_s);
        sID = u"tessaro_host_"_s + sID;
    };
    Client->Activate(true);
    xClock.AdvanceP(100);
    Link->AcceptP(u"50123"_s);
    // 10 | len | "MQIsdp" | level 3 | flags 0 | keep-alive 10 | "tessaro_host_CID50123"
    const QByteArray Connect = H("10 23 0006 4D5149736470 03 00 000A 0015 7465737361726F5F686F73745F4349443530313233");
    EXPECT_THAT(Hex(Link->TakeSentF()), ElementsAre(Hex(Connect)));
    EXPECT_EQ(Client->ClientID(), u"tessaro_host_CID50123"_s);

    Link->FeedP(ConnAckAccepted);
    Link->DropP();
    xClock.AdvanceP(6000);
    Link->AcceptP(u"50999"_s);
    EXPECT_THAT(Hex(Link->TakeSentF()), ElementsAre(Hex(Connect)));
    EXPECT_EQ(iAsked, 1);
}

TEST_F(ClientTest, CredentialsAndWillGoIntoTheNextConnect)
{
    Client->SetClientID(u"c"_s);
    Client->SetUsername(u"u"_s);
    Client->SetPassword(u"p"_s);
    Client->SetWill(u"w"_s, u"x"_s, qtAT_LEAST_ONCE, false);
    Client->Activate(true);
    xClock.AdvanceP(100);
    Link->AcceptP();
    // flags C0 (user, password) | 0C (will, will QoS 1); payload "c", "w", "x", "u", "p"
    EXPECT_THAT(Hex(Link->TakeSentF()),
                ElementsAre(Hex(H("10 1B 0006 4D5149736470 03 CC 000A 0001 63 0001 77 0001 78 0001 75 0001 70"))));
}

TEST_F(ClientTest, LinkDroppedWhileOnlineReconnectsSixSecondsLater)
{
    GoOnlineP();
    Link->DropP();
    EXPECT_THAT(Offline, ElementsAre(false));
    EXPECT_FALSE(Client->Online());
    xClock.AdvanceP(5999);
    EXPECT_EQ(Link->iConnectCallsF(), 1);
    EXPECT_THAT(Debugs, IsEmpty());
    xClock.AdvanceP(1);
    EXPECT_EQ(Link->iConnectCallsF(), 2);
    EXPECT_THAT(Debugs, ElementsAre(u"Connecting to broker.test on Port 1883"_s));
}

TEST_F(ClientTest, RefusedAttemptsRepeatEverySixSecondsWithoutEvents)
{
    Client->Activate(true);
    xClock.AdvanceP(100);
    for (int i = 0; i < 3; ++i) {
        Link->RefuseP();
        EXPECT_EQ(iNextSendAtF(0), -1);
        xClock.AdvanceP(5999);
        EXPECT_EQ(Link->iConnectCallsF(), i + 1);
        xClock.AdvanceP(1);
        EXPECT_EQ(Link->iConnectCallsF(), i + 2);
    }
    EXPECT_THAT(Offline, IsEmpty());
    EXPECT_EQ(iOnline, 0);
    EXPECT_EQ(iEnableChanges, 1);
}

TEST_F(ClientTest, FailedAttemptIsReportedOncePerReasonUntilOnline)
{
    QStringList Reports;
    Client->OnReport = [&](QObject*, const QString& s, TMqttReportKind) { Reports.append(s); };
    const TTransportError xExpired{TTransportErrorKind::Expired, u"Zertifikat abgelaufen"_s};
    const TTransportError xRefused{TTransportErrorKind::Refused, u"Verbindung abgewiesen"_s};
    Client->Activate(true);
    // The same reason twice, another one, then the first again; then online, and the first once
    // more after the link was lost.
    for (const TTransportError& x : {xExpired, xExpired, xRefused, xExpired}) {
        xClock.AdvanceP(6000);
        Link->RefuseP(x);
    }
    EXPECT_EQ(
        Reports,
        (QStringList{u"Keine Verbindung zum Broker broker.test:1883: Zertifikat abgelaufen. Neuer Versuch in 6 s."_s,
                     u"Keine Verbindung zum Broker broker.test:1883: Verbindung abgewiesen. Neuer Versuch in 6 s."_s,
                     u"Keine Verbindung zum Broker broker.test:1883: Zertifikat abgelaufen. Neuer Versuch in 6 s."_s}));
    xClock.AdvanceP(6000);
    Link->AcceptP();
    Link->FeedP(ConnAckAccepted);
    ASSERT_TRUE(Client->Online());
    // A link lost while online is the owner's to say (OnOffline).
    Link->DropP(xExpired);
    xClock.AdvanceP(6000);
    Link->RefuseP(xExpired);
    EXPECT_EQ(Reports.size(), 4);
    EXPECT_EQ(Reports.last(), Reports.first());
}

TEST_F(ClientTest, PasswordOverAPlainLinkToAnotherMachineIsWarnedOncePerConnect)
{
    struct TCase
    {
        const char* sName;
        bool fPeerHere;
        bool fTls;
        QString sUser;
        QString sPassword;
        TMqttProtocolLevel eLevel;
        bool fWarned;
    };
    const TCase Cases[] = {
        {"plain, other machine", false, false, u"u"_s, u"p"_s, plMQTT31, true},
        {"plain, this machine", true, false, u"u"_s, u"p"_s, plMQTT31, false},
        {"TLS, other machine", false, true, u"u"_s, u"p"_s, plMQTT31, false},
        {"no password", false, false, u"u"_s, QString(), plMQTT31, false},
        {"3.1.1 leaves a password without user out", false, false, QString(), u"p"_s, plMQTT311, false},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.sName);
        RestartP();
        QStringList Warnings;
        Client->OnReport = [&](QObject*, const QString& s, TMqttReportKind) {
            if (s.startsWith(u"Warnung: das MQTT-Passwort"_s))
                Warnings.append(s);
        };
        Link->SetPeerOnThisMachineP(c.fPeerHere);
        Client->SetLinkOptions(TTransportOptions{c.fTls, {}, {}, {}, {}});
        Client->SetUsername(c.sUser);
        Client->SetPassword(c.sPassword);
        Client->SetProtocolLevel(c.eLevel);
        GoOnlineP();
        // A second connect warns again, once.
        Link->DropP();
        xClock.AdvanceP(6000);
        Link->AcceptP();
        Link->FeedP(ConnAckAccepted);
        EXPECT_EQ(Warnings.size(), c.fWarned ? 2 : 0) << Warnings.join(u'\n').toStdString();
        if (c.fWarned) {
            ASSERT_FALSE(Warnings.isEmpty());
            EXPECT_EQ(Warnings.constFirst(),
                      u"Warnung: das MQTT-Passwort geht unverschlüsselt an broker.test:1883, einen "
                      "Rechner im Netz; mit TLS wäre es geschützt."_s);
        }
    }
}

TEST_F(ClientTest, ConnectRaisingIsRetriedSixSecondsLater)
{
    Link->FailNextConnectP();
    Client->Activate(true);
    xClock.AdvanceP(100);
    EXPECT_EQ(Link->iConnectCallsF(), 1);
    EXPECT_EQ(Link->eStateF(), TFakeTransport::TState::Closed);
    xClock.AdvanceP(6000);
    EXPECT_EQ(Link->iConnectCallsF(), 2);
    EXPECT_EQ(Link->eStateF(), TFakeTransport::TState::Connecting);
}

TEST_F(ClientTest, DeactivateWhileOnlineSendsDisconnectAndStaysOff)
{
    GoOnlineP();
    Client->Activate(false);
    EXPECT_THAT(Hex(Link->TakeSentF()), ElementsAre("E0 00"));
    EXPECT_EQ(iEnableChanges, 2);
    EXPECT_THAT(Offline, IsEmpty()) << "the link closes only when control returns to the loop";
    xClock.AdvanceP(0);
    EXPECT_THAT(Offline, ElementsAre(true));
    xClock.AdvanceP(60000);
    EXPECT_EQ(Link->iConnectCallsF(), 1);
    EXPECT_EQ(xClock.iActiveTimersF(), 0);
}

TEST_F(ClientTest, DeactivateFromEveryStateEndsInDisabled)
{
    enum class TStage
    {
        Waiting,
        Connecting,
        AwaitingConnAck,
        Online
    };
    for (const TStage eStage : {TStage::Waiting, TStage::Connecting, TStage::AwaitingConnAck, TStage::Online}) {
        SCOPED_TRACE(int(eStage));
        RestartP();
        Client->Activate(true);
        if (eStage != TStage::Waiting)
            xClock.AdvanceP(100);
        if (eStage == TStage::AwaitingConnAck || eStage == TStage::Online)
            Link->AcceptP();
        if (eStage == TStage::Online)
            Link->FeedP(ConnAckAccepted);
        const int iAttempts = Link->iConnectCallsF();
        Client->Activate(false);
        xClock.AdvanceP(60000);
        EXPECT_FALSE(Client->Enabled());
        EXPECT_FALSE(Client->Online());
        EXPECT_EQ(Link->eStateF(), TFakeTransport::TState::Closed);
        EXPECT_EQ(Link->iConnectCallsF(), iAttempts);
        EXPECT_EQ(xClock.iActiveTimersF(), 0);
        EXPECT_EQ(Offline, eStage == TStage::Online ? std::vector<bool>{true} : std::vector<bool>{});
    }
}

TEST_F(ClientTest, RefusedLoginDisablesWithoutOfflineOrReconnect)
{
    Client->Activate(true);
    xClock.AdvanceP(100);
    Link->AcceptP();
    Link->TakeSentF();
    Link->FeedP(H("20 02 00 05"));
    EXPECT_TRUE(Debugs.contains(u"Connection NOT AUTHORISED"_s));
    EXPECT_FALSE(Client->Enabled());
    EXPECT_FALSE(Client->Online());
    EXPECT_EQ(iEnableChanges, 2);
    EXPECT_THAT(Hex(Link->TakeSentF()), ElementsAre("E0 00"));
    xClock.AdvanceP(60000);
    EXPECT_EQ(Link->eStateF(), TFakeTransport::TState::Closed);
    EXPECT_THAT(Offline, IsEmpty());
    EXPECT_EQ(iOnline, 0);
    EXPECT_EQ(Link->iConnectCallsF(), 1);
}

TEST_F(ClientTest, DestroyingAnOnlineClientReportsNothing)
{
    GoOnlineP();
    Client.reset();
    xClock.AdvanceP(10000);
    EXPECT_THAT(Offline, IsEmpty());
    EXPECT_EQ(iEnableChanges, 1);
}

TEST_F(ClientTest, BrokenFramingClosesTheLinkAndReconnects)
{
    GoOnlineP();
    // A remaining length whose fourth byte still continues.
    Link->FeedP(H("30 FF FF FF FF 01"));
    xClock.AdvanceP(0);
    EXPECT_EQ(Link->eStateF(), TFakeTransport::TState::Closed);
    EXPECT_THAT(Offline, ElementsAre(false));
    xClock.AdvanceP(6000);
    EXPECT_EQ(Link->iConnectCallsF(), 2);
}

TEST_F(ClientTest, SettingsOutOfRangeAreRejected)
{
    EXPECT_THROW(Client->SetMaxRetries(65536), ERangeError);
    EXPECT_THROW(Client->SetRetryTime(-1), ERangeError);
    EXPECT_THROW(Client->SetPort(0), ERangeError);
    EXPECT_THROW(Client->SetPort(65536), ERangeError);
    EXPECT_EQ(Client->MaxRetries(), 8);
    EXPECT_EQ(Client->RetryTime(), 60u);
    EXPECT_EQ(Client->Port(), 1883);
    Client->SetMaxRetries(65535);
    EXPECT_EQ(Client->MaxRetries(), 65535);
}

// ----- keep-alive ------------------------------------------------------------------------

TEST_F(ClientTest, PingAfterThreeQuartersOfKeepAliveWithoutTransmission)
{
    GoOnlineP();
    // The CONNECT started the 7.5 s period.
    EXPECT_EQ(iNextSendAtF(20000), 100 + 7500);
    EXPECT_THAT(Hex(Link->TakeSentF()), ElementsAre("C0 00"));
    xClock.AdvanceP(5000);
    Client->Publish(u"a"_s, u"1"_s, qtAT_MOST_ONCE, false);
    Link->TakeSentF();
    EXPECT_EQ(iNextSendAtF(20000), 100 + 7500 + 5000 + 7500);
}

TEST_F(ClientTest, NoPingWhenKeepAliveIsZero)
{
    Client->SetKeepAlive(0);
    GoOnlineP();
    EXPECT_EQ(iNextSendAtF(60000), -1);
}

// ----- QoS 1 and 2, outgoing ---------------------------------------------------------------

TEST_F(ClientTest, UnacknowledgedQos1PublishIsRepeatedEightTimesThenFails)
{
    GoOnlineP();
    const qint64 iStartMs = xClock.iNowMsF();
    Client->Publish(u"a/b"_s, u"12.5"_s, qtAT_LEAST_ONCE, false);
    EXPECT_THAT(Hex(Link->TakeSentF()), ElementsAre(Hex(H("32 0B 0003 612F62 0001 31322E35"))));
    EXPECT_TRUE(Debugs.contains(u"Send PUBLISH New Message(1)"_s));
    for (int i = 1; i <= 8; ++i) {
        // Pings fill the gaps; look only for the PUBLISH.
        ASSERT_TRUE(xClock.fAdvanceUntilF(
            [&] {
                return std::any_of(Link->SentF().cbegin(), Link->SentF().cend(),
                                   [](const QByteArray& x) { return quint8(x[0]) == 0x3A; });
            },
            7000, 100));
        EXPECT_EQ(xClock.iNowMsF() - iStartMs, i * 6000) << "repetition " << i;
        const QList<QByteArray> Sent = Link->TakeSentF();
        EXPECT_EQ(Hex(Sent.last()), Hex(H("3A 0B 0003 612F62 0001 31322E35")));
        EXPECT_TRUE(Debugs.contains(u"Re-issuing Message 1 Retry "_s + QString::number(i)));
        EXPECT_THAT(Failures, IsEmpty());
    }
    xClock.AdvanceP(6000);
    ASSERT_EQ(Failures.size(), 1u);
    EXPECT_EQ(Failures[0].first, mfMaxentries);
    EXPECT_EQ(Failures[0].second - iStartMs, 54000);
    xClock.AdvanceP(0);
    EXPECT_THAT(Offline, ElementsAre(false)) << "CloseClient left true closes the link";
    EXPECT_EQ(Client->InFlight->Count(), 1) << "the packet waits for its acknowledgement";
}

TEST_F(ClientTest, FailureHandlerMayKeepTheLink)
{
    fCloseOnFailure = false;
    Client->SetMaxRetries(0);
    GoOnlineP();
    Client->Publish(u"a"_s, u"x"_s, qtAT_LEAST_ONCE, false);
    xClock.AdvanceP(6000);
    ASSERT_EQ(Failures.size(), 1u);
    xClock.AdvanceP(60000);
    EXPECT_EQ(Failures.size(), 1u) << "no further retries for the failed packet";
    EXPECT_TRUE(Client->Online());
}

TEST_F(ClientTest, PubAckEndsTheRetries)
{
    GoOnlineP();
    Client->Publish(u"a"_s, u"x"_s, qtAT_LEAST_ONCE, false);
    Link->FeedP(H("40 02 00 01"));
    EXPECT_TRUE(Debugs.contains(u"ACK Message 1 done."_s));
    EXPECT_EQ(Client->InFlight->Count(), 0);
    xClock.AdvanceP(60000);
    EXPECT_THAT(Failures, IsEmpty());
}

TEST_F(ClientTest, RetryClockRestsWhileNothingAwaitsAnAcknowledgement)
{
    GoOnlineP();
    const int iIdleTimers = xClock.iActiveTimersF();
    Client->Publish(u"a"_s, u"x"_s, qtAT_LEAST_ONCE, false);
    EXPECT_EQ(xClock.iActiveTimersF(), iIdleTimers + 1);
    Link->FeedP(H("40 02 00 01"));
    xClock.AdvanceP(100);
    EXPECT_EQ(xClock.iActiveTimersF(), iIdleTimers) << "the scan after the PUBACK found nothing to wait for";
    Client->Publish(u"a"_s, u"x"_s, qtAT_MOST_ONCE, false);
    EXPECT_EQ(xClock.iActiveTimersF(), iIdleTimers) << "a QoS 0 publication waits for nothing";

    // Woken again, the clock repeats an unanswered publication after the retry time.
    Link->TakeSentF();
    Client->Publish(u"a"_s, u"y"_s, qtAT_LEAST_ONCE, false);
    const qint64 iSentAt = xClock.iNowMsF();
    Link->TakeSentF();
    ASSERT_TRUE(xClock.fAdvanceUntilF(
        [&] {
            return std::any_of(Link->SentF().cbegin(), Link->SentF().cend(),
                               [](const QByteArray& x) { return quint8(x[0]) == 0x3A; });
        },
        7000, 100));
    EXPECT_EQ(xClock.iNowMsF() - iSentAt, qint64(Client->RetryTime()) * 100);
}

TEST_F(ClientTest, Qos2PublishRecordedReleasedAndCompleted)
{
    GoOnlineP();
    Client->Publish(u"a"_s, u"x"_s, qtEXACTLY_ONCE, false);
    EXPECT_THAT(Hex(Link->TakeSentF()), ElementsAre(Hex(H("34 06 0001 61 0001 78"))));

    Link->FeedP(H("50 02 00 01"));
    EXPECT_TRUE(Debugs.contains(u"REC Message 1 recorded."_s));
    EXPECT_THAT(Hex(Link->TakeSentF()), ElementsAre("62 02 00 01"));

    // PUBCOMP does not come: PUBREL again, now with DUP, after RetryTime ticks.
    const qint64 iRecMs = xClock.iNowMsF();
    ASSERT_TRUE(xClock.fAdvanceUntilF(
        [&] { return !Link->SentF().isEmpty() && quint8(Link->SentF().last()[0]) == 0x6A; }, 7000, 100));
    EXPECT_EQ(xClock.iNowMsF() - iRecMs, 6000);
    EXPECT_EQ(Hex(Link->TakeSentF().last()), "6A 02 00 01");
    EXPECT_TRUE(Debugs.contains(u"Re-issuing PUBREL Message 1 Retry 1"_s));

    // The broker repeats its PUBREC: answered again, not recorded twice.
    Link->FeedP(H("50 02 00 01"));
    EXPECT_TRUE(Debugs.contains(u"REC Message 1 already recorded."_s));
    EXPECT_THAT(Hex(Link->TakeSentF()), ElementsAre("62 02 00 01"));

    Link->FeedP(H("70 02 00 01"));
    EXPECT_TRUE(Debugs.contains(u"COMP Message 1 done."_s));
    EXPECT_EQ(Client->InFlight->Count(), 0);
    xClock.AdvanceP(60000);
    EXPECT_THAT(Failures, IsEmpty());
}

// The PUBREL of a QoS 2 publication has retries of its own: however often its PUBLISH was
// repeated before the PUBREC came, up to running out of them (the failure handler keeping the
// link), the PUBREL is repeated MaxRetries times before the failure is reported.
TEST_F(ClientTest, PubRelIsRepeatedMaxRetriesTimesWhateverItsPublishNeeded)
{
    auto PubRels = [](const QList<QByteArray>& Sent) {
        return std::count_if(Sent.cbegin(), Sent.cend(), [](const QByteArray& x) { return quint8(x[0]) >> 4 == 6; });
    };
    // Repetitions of the PUBLISH before the PUBREC; 3 runs it out of its 2 retries.
    for (const int iPublishRetries : {0, 1, 2, 3}) {
        SCOPED_TRACE(iPublishRetries);
        RestartP();
        fCloseOnFailure = false;
        Client->SetMaxRetries(2);
        Client->SetRetryTime(10);
        Client->SetKeepAlive(0);
        GoOnlineP();
        Client->Publish(u"a"_s, u"x"_s, qtEXACTLY_ONCE, false);
        xClock.AdvanceP(1000 * iPublishRetries);
        ASSERT_EQ(Failures.size(), iPublishRetries > 2 ? 1u : 0u);
        Failures.clear();
        Link->TakeSentF();

        Link->FeedP(H("50 02 00 01"));
        EXPECT_THAT(Hex(Link->TakeSentF()), ElementsAre("62 02 00 01"));
        xClock.AdvanceP(2000);
        EXPECT_EQ(PubRels(Link->TakeSentF()), 2) << "PUBREL repetitions before the failure";
        EXPECT_THAT(Failures, IsEmpty());
        xClock.AdvanceP(1000);
        EXPECT_EQ(Failures.size(), 1u);
        xClock.AdvanceP(10000);
        EXPECT_EQ(PubRels(Link->TakeSentF()), 0);
        EXPECT_EQ(Failures.size(), 1u) << "no further repetitions once the PUBREL ran out of retries";
    }
}

TEST_F(ClientTest, PubRecForUnknownIdentifierIsStillAnswered)
{
    GoOnlineP();
    Link->FeedP(H("50 02 00 09"));
    EXPECT_TRUE(Debugs.contains(u"REC Message 9 not found."_s));
    EXPECT_THAT(Hex(Link->TakeSentF()), ElementsAre("62 02 00 09"));
}

TEST_F(ClientTest, PubRecNamingASubscribeLeavesItWaitingForItsSubAck)
{
    GoOnlineP();
    Client->Subscribe(u"a"_s, qtAT_LEAST_ONCE);
    EXPECT_THAT(Hex(Link->TakeSentF()), ElementsAre("82 06 00 01 00 01 61 01"));
    Link->FeedP(H("50 02 00 01"));
    EXPECT_TRUE(Debugs.contains(u"REC Message 1 not found."_s));
    EXPECT_THAT(Hex(Link->TakeSentF()), ElementsAre("62 02 00 01"));
    ASSERT_EQ(Client->InFlight->Count(), 1);
    const TMQTTPacket* xStored = Client->InFlight->GetPacket(1);
    EXPECT_TRUE(xStored != nullptr && xStored->Publishing);
    // The SUBSCRIBE is repeated, not a PUBREL in its place.
    xClock.AdvanceP(6000);
    EXPECT_THAT(Hex(Link->TakeSentF()), ElementsAre("8A 06 00 01 00 01 61 01"));
}

TEST_F(ClientTest, RetriesPauseWhileOfflineAndContinueAfterReconnect)
{
    GoOnlineP();
    Client->Publish(u"a"_s, u"x"_s, qtAT_LEAST_ONCE, false);
    xClock.AdvanceP(3000);
    Link->DropP();
    xClock.AdvanceP(6000);
    Link->AcceptP();
    Link->TakeSentF();
    Link->FeedP(ConnAckAccepted);
    EXPECT_THAT(Link->TakeSentF(), IsEmpty()) << "the repetition waits for the rest of its time";
    // 3 s of the 6 s were left when the link went. The reconnect time is read before the
    // clock moves on: iNextSendAtF advances it.
    const qint64 iReconnectMs = xClock.iNowMsF();
    EXPECT_EQ(iNextSendAtF(3050), iReconnectMs + 3000);
    ASSERT_FALSE(Link->SentF().isEmpty());
    EXPECT_EQ(quint8(Link->SentF().last()[0]), 0x3A);
}

TEST_F(ClientTest, CleanSessionForgetsPendingPackets)
{
    Client->SetClean(true);
    GoOnlineP();
    Client->Publish(u"a"_s, u"x"_s, qtAT_LEAST_ONCE, false);
    ASSERT_EQ(Client->InFlight->Count(), 1);
    Link->DropP();
    xClock.AdvanceP(6000);
    Link->AcceptP();
    EXPECT_EQ(Client->InFlight->Count(), 0);
}

TEST_F(ClientTest, PacketsWhileOfflineAreDroppedUntracked)
{
    Client->Publish(u"a"_s, u"x"_s, qtAT_LEAST_ONCE, false);
    EXPECT_EQ(Client->InFlight->Count(), 0);
    GoOnlineP();
    xClock.AdvanceP(60000);
    EXPECT_THAT(Failures, IsEmpty());
}

// ----- QoS 0, 1 and 2, incoming --------------------------------------------------------------

TEST_F(ClientTest, IncomingQos0And1AreDeliveredAndQos1Acknowledged)
{
    GoOnlineP();
    Link->FeedP(H("31 05 0001 61 3132") + H("32 08 0002 6162 0005 3334"));
    EXPECT_THAT(
        Msgs, ElementsAre(TMsg{u"a"_s, u"12"_s, qtAT_MOST_ONCE, true}, TMsg{u"ab"_s, u"34"_s, qtAT_LEAST_ONCE, false}));
    EXPECT_THAT(Hex(Link->TakeSentF()), ElementsAre("40 02 00 05"));
}

TEST_F(ClientTest, IncomingQos2DeliveredOnceOnPubRel)
{
    GoOnlineP();
    const QByteArray Publish = H("34 07 0001 61 0007 3132");
    Link->FeedP(Publish);
    EXPECT_THAT(Hex(Link->TakeSentF()), ElementsAre("50 02 00 07"));
    EXPECT_THAT(Msgs, IsEmpty());
    EXPECT_TRUE(Debugs.contains(u"Message 7 stored and idle."_s));

    // The broker repeats the PUBLISH (with DUP) before our PUBREC reached it.
    Link->FeedP(H("3C 07 0001 61 0007 3132"));
    EXPECT_THAT(Hex(Link->TakeSentF()), ElementsAre("50 02 00 07"));
    EXPECT_TRUE(Debugs.contains(u"Message 7 already stored."_s));

    Link->FeedP(H("62 02 00 07"));
    EXPECT_THAT(Msgs, ElementsAre(TMsg{u"a"_s, u"12"_s, qtEXACTLY_ONCE, false}));
    EXPECT_THAT(Hex(Link->TakeSentF()), ElementsAre("70 02 00 07"));
    EXPECT_TRUE(Debugs.contains(u"REL Message 7 publishing @ EXACTLY_ONCE"_s));
    EXPECT_TRUE(Debugs.contains(u"REL Message 7 removed from storage."_s));

    Link->FeedP(H("62 02 00 07"));
    EXPECT_EQ(Msgs.size(), 1u);
    EXPECT_THAT(Hex(Link->TakeSentF()), ElementsAre("70 02 00 07"));
    EXPECT_TRUE(Debugs.contains(u"REL Message 7 has been already removed from storage."_s));
}

TEST_F(ClientTest, FailingMessageHandlerDoesNotBreakTheSession)
{
    GoOnlineP();
    Client->OnMsg = [](QObject*, const QString&, const QString&, TMQTTQOSType, bool) {
        throw Exception(u"handler failed"_s);
    };
    Link->FeedP(H("32 06 0001 61 0003 31"));
    Link->FeedP(H("34 06 0001 61 0004 31") + H("62 02 00 04"));
    EXPECT_THAT(Hex(Link->TakeSentF()), ElementsAre("40 02 00 03", "50 02 00 04", "70 02 00 04"));
    EXPECT_EQ(Client->Releasables->Count(), 0);
    EXPECT_TRUE(Client->Online());
}

// ----- message identifiers -------------------------------------------------------------------

TEST_F(ClientTest, MessageIdentifiersWrapAndSkipThoseInFlight)
{
    for (int i = 1; i <= 65535; ++i)
        ASSERT_EQ(Client->NextMessageID(), i);
    EXPECT_EQ(Client->NextMessageID(), 1) << "0 is never used";
    Client->InFlight->AddPacket(2, H("32 00"), 0, 60);
    Client->InFlight->AddPacket(3, H("32 00"), 0, 60);
    EXPECT_EQ(Client->NextMessageID(), 4);
    // Identifiers the broker chose for its QoS 2 messages are its own.
    Client->Releasables->AddMsg(5, u"a"_s, u"x"_s, qtEXACTLY_ONCE, 0, 0, false);
    EXPECT_EQ(Client->NextMessageID(), 5);
}

TEST_F(ClientTest, PublishFailsVisiblyWhenEveryIdentifierIsInFlight)
{
    GoOnlineP();
    for (int i = 1; i <= 65535; ++i)
        Client->InFlight->AddPacket(quint16(i), H("32 00"), 0, 0);
    EXPECT_THROW(Client->Publish(u"a"_s, u"x"_s, qtAT_LEAST_ONCE, false), Exception);
    EXPECT_THAT(Link->SentF(), IsEmpty());
    Client->InFlight->DelPacket(40000);
    Client->Publish(u"a"_s, u"x"_s, qtAT_LEAST_ONCE, false);
    EXPECT_TRUE(Debugs.contains(u"Send PUBLISH New Message(40000)"_s));
}

// ----- local bounce ----------------------------------------------------------------------------

TEST_F(ClientTest, LocalBounceDeliversMatchingPublicationsBeforeSending)
{
    Client->SetLocalBounce(true);
    GoOnlineP();
    Client->Subscribe(u"a/#"_s, qtAT_MOST_ONCE);
    Link->TakeSentF();
    qsizetype iSentAtMsg = -1;
    Client->OnMsg = [&](QObject*, const QString& t, const QString& m, TMQTTQOSType q, bool r) {
        iSentAtMsg = Link->SentF().size();
        Msgs.push_back(TMsg{t, m, q, r});
    };
    Client->Publish(u"a/b"_s, u"5"_s, qtAT_LEAST_ONCE, true);
    EXPECT_THAT(Msgs, ElementsAre(TMsg{u"a/b"_s, u"5"_s, qtAT_LEAST_ONCE, false}));
    EXPECT_EQ(iSentAtMsg, 0);
    EXPECT_EQ(Link->SentF().size(), 1);
    Client->Publish(u"b"_s, u"5"_s, qtAT_MOST_ONCE, false);
    EXPECT_EQ(Msgs.size(), 1u);
    Client->SetLocalBounce(false);
    Client->Publish(u"a/c"_s, u"5"_s, qtAT_MOST_ONCE, false);
    EXPECT_EQ(Msgs.size(), 1u);
}

// ----- subscriptions -------------------------------------------------------------------------

TEST_F(ClientTest, SubscribeWhileDisabledIsSentAfterConnackWithAutoSubscribe)
{
    Client->SetAutoSubscribe(true);
    Client->Subscribe(u"a/b"_s, qtAT_LEAST_ONCE);
    Client->Subscribe(u"c"_s, qtAT_MOST_ONCE);
    EXPECT_THAT(Link->SentF(), IsEmpty());
    Client->Activate(true);
    xClock.AdvanceP(100);
    Link->AcceptP();
    Link->TakeSentF();
    Link->FeedP(ConnAckAccepted);
    EXPECT_EQ(iOnline, 1);
    EXPECT_EQ(iSentAtOnline, 0) << "OnOnline comes before the renewal";
    EXPECT_THAT(Hex(Link->TakeSentF()),
                ElementsAre(Hex(H("82 08 0003 0003 612F62 01")), Hex(H("82 06 0004 0001 63 00"))));
    // Declared before connecting, acknowledged by the SUBACKs of the renewal.
    const auto fAckedF = [&](const QString& sFilter) {
        TMQTTSubscriptionState xState;
        return fSubscriptionStateF(*Client, sFilter, xState) && xState.fAcknowledgedF();
    };
    EXPECT_FALSE(fAckedF(u"a/b"_s));
    Link->FeedP(H("90 03 0003 01"));
    Link->FeedP(H("90 03 0004 00"));
    EXPECT_TRUE(fAckedF(u"a/b"_s));
    EXPECT_TRUE(fAckedF(u"c"_s));

    // Renewed again after every reconnect, and waiting for the new SUBACKs.
    Link->DropP();
    xClock.AdvanceP(6000);
    Link->AcceptP();
    Link->TakeSentF();
    Link->FeedP(ConnAckAccepted);
    const QList<QByteArray> Renewal = Link->TakeSentF();
    ASSERT_EQ(Renewal.size(), 2);
    EXPECT_FALSE(fAckedF(u"a/b"_s)) << "the new broker session has not granted it yet";
    EXPECT_FALSE(fAckedF(u"c"_s));
    for (const QByteArray& xSubscribe : Renewal)
        Link->FeedP(H("90 03") + xSubscribe.mid(2, 2) + H("00"));
    EXPECT_TRUE(fAckedF(u"a/b"_s));
    EXPECT_TRUE(fAckedF(u"c"_s));
}

TEST_F(ClientTest, WithoutAutoSubscribeNothingIsRenewed)
{
    // The same road with the renewal switched on shows that the record would hold a SUBSCRIBE.
    struct TCase
    {
        bool fAutoSubscribe;
        std::vector<std::string> Renewal;
    };
    const TCase Cases[] = {{false, {}}, {true, {"82 06 00 02 00 01 61 01"}}};
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.fAutoSubscribe ? "auto-subscribe" : "no auto-subscribe");
        RestartP();
        Client->SetAutoSubscribe(c.fAutoSubscribe);
        Client->Subscribe(u"a"_s, qtAT_LEAST_ONCE);
        GoOnlineP();
        EXPECT_EQ(Hex(SentAfterConnAck), c.Renewal);

        // Nor after a reconnect.
        Link->DropP();
        xClock.AdvanceP(6000);
        Link->AcceptP();
        Link->TakeSentF();
        Link->FeedP(ConnAckAccepted);
        EXPECT_EQ(Link->TakeSentF().size(), c.Renewal.size());
        EXPECT_EQ(Client->Subscriptions.size(), 1) << "the declared filter is kept";
    }
}

TEST_F(ClientTest, SubAckStoresTheGrantedQos)
{
    GoOnlineP();
    Client->Subscribe(u"a"_s, qtAT_LEAST_ONCE);
    ASSERT_EQ(Client->Subscriptions.size(), 1);
    EXPECT_EQ(quint32(Client->Subscriptions[0].iObject), 0x00010001u);
    Link->FeedP(H("90 03 0001 00"));
    EXPECT_EQ(quint32(Client->Subscriptions[0].iObject), 0xFF00u);
    EXPECT_TRUE(Debugs.contains(u"Message 1 done."_s));
    EXPECT_EQ(Client->InFlight->Count(), 0);

    const TMQTTTopicList Topics{{u"x"_s, 1}, {u"y"_s, 2}, {u"a"_s, 0}};
    Client->Subscribe(Topics);
    EXPECT_THAT(Hex(Link->TakeSentF().last()), Hex(H("82 0E 0002 0001 78 01 0001 79 02 0001 61 00")));
    EXPECT_EQ(quint32(Client->Subscriptions[0].iObject), 0x00020200u) << "a moved to position 2";
    EXPECT_EQ(quint32(Client->Subscriptions[1].iObject), 0x00020001u);
    EXPECT_EQ(quint32(Client->Subscriptions[2].iObject), 0x00020102u);
    Link->FeedP(H("90 05 0002 01 02 00"));
    EXPECT_EQ(quint32(Client->Subscriptions[0].iObject), 0xFF00u);
    EXPECT_EQ(quint32(Client->Subscriptions[1].iObject), 0xFF01u);
    EXPECT_EQ(quint32(Client->Subscriptions[2].iObject), 0xFF02u);
}

TEST_F(ClientTest, FiltersBeyondPosition254HoldTheirQosAlone)
{
    TMQTTTopicList Topics;
    for (int i = 0; i < 257; ++i)
        Topics.append({u"t"_s + QString::number(i), 1});
    Client->Subscribe(Topics);
    EXPECT_EQ(quint32(Client->Subscriptions[254].iObject), 0x0001FE01u);
    EXPECT_EQ(quint32(Client->Subscriptions[255].iObject), 0x01u);
    EXPECT_EQ(quint32(Client->Subscriptions[256].iObject), 0x01u);
}

TEST_F(ClientTest, EmptySubscribeAndUnsubscribeDoNothing)
{
    GoOnlineP();
    Client->Subscribe(TMQTTTopicList{});
    Client->Subscribe(QString(), qtAT_LEAST_ONCE);
    Client->Unsubscribe(TMQTTTopicList{});
    Client->Unsubscribe(QString());
    EXPECT_THAT(Link->SentF(), IsEmpty());
    EXPECT_EQ(Client->NextMessageID(), 1) << "no identifier was taken";
}

TEST_F(ClientTest, UnsubscribeRemovesAtOnceButOwnListOnlySendsHash)
{
    GoOnlineP();
    Client->Subscribe(TMQTTTopicList{{u"a"_s, 0}, {u"b"_s, 1}, {u"c"_s, 0}});
    Link->TakeSentF();
    Client->Unsubscribe(Client->Subscriptions);
    EXPECT_THAT(Hex(Link->TakeSentF()), ElementsAre(Hex(H("A2 05 0002 0001 23"))));
    EXPECT_EQ(Client->Subscriptions.size(), 3);

    Client->Unsubscribe(u"b"_s);
    EXPECT_THAT(Hex(Link->TakeSentF()), ElementsAre(Hex(H("A2 05 0003 0001 62"))));
    Client->Unsubscribe(TMQTTTopicList{{u"a"_s, 0}, {u"zz"_s, 0}});
    EXPECT_THAT(Hex(Link->TakeSentF()), ElementsAre(Hex(H("A2 09 0004 0001 61 0002 7A7A"))));
    ASSERT_EQ(Client->Subscriptions.size(), 1);
    EXPECT_EQ(Client->Subscriptions[0].sText, u"c"_s);
    Link->FeedP(H("B0 02 00 04"));
    EXPECT_TRUE(Debugs.contains(u"Message 4 done."_s));
    EXPECT_EQ(Client->InFlight->Count(), 3) << "the SUBSCRIBE and UNSUBSCRIBE 2 and 3 still wait";
}

} // namespace
