// The client at protocol level 4 (MQTT 3.1.1) in virtual time: what it sends differs from
// level 3 where 3.1.1 says so, and what the broker answers (session present, refused filters,
// return codes) is handled and reported. Packets are compared as annotated hex.

#include "mqtt/uMQTTComps.h"
#include "platform/fake/FakeTransport.h"
#include "platform/fake/VirtualClock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

QByteArray H(const char* sHex)
{
    return QByteArray::fromHex(QByteArray(sHex).replace(' ', "").replace('|', ""));
}

std::vector<std::string> Hex(const QList<QByteArray>& List)
{
    std::vector<std::string> Out;
    for (const QByteArray& x : List)
        Out.push_back(x.toHex(' ').toUpper().toStdString());
    return Out;
}

std::string Hex(const QByteArray& x)
{
    return x.toHex(' ').toUpper().toStdString();
}

class Level311Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto xLink = std::make_unique<TFakeTransport>(xClock);
        Link = xLink.get();
        Client = std::make_unique<TMQTTClient>(nullptr, std::move(xLink), xClock.TimerFactoryF());
        Client->SetHost(u"broker.test"_s);
        Client->SetClientID(u"tessaro1"_s);
        Client->SetProtocolLevel(plMQTT311);
        Client->OnReport = [this](QObject* Sender, const QString& s, TMqttReportKind eKind) {
            EXPECT_EQ(Sender, Client.get());
            Reports.append(s);
            Kinds.append(eKind);
        };
    }

    // Enabled and the link up; the CONNECT is taken and returned.
    QByteArray ConnectF()
    {
        Client->Activate(true);
        xClock.AdvanceP(100);
        Link->AcceptP();
        const QList<QByteArray> Sent = Link->TakeSentF();
        return Sent.isEmpty() ? QByteArray() : Sent.first();
    }

    void GoOnlineP()
    {
        ConnectF();
        Link->FeedP(H("20 02 00 00"));
        ASSERT_TRUE(Client->Online());
        Reports.clear();
    }

    TVirtualClock xClock;
    TFakeTransport* Link = nullptr;
    std::unique_ptr<TMQTTClient> Client;
    QStringList Reports;
    QList<TMqttReportKind> Kinds;
};

TEST_F(Level311Test, ConnectAnnouncesTheLevelAndKeepsThe311Rules)
{
    struct TCase
    {
        const char* sName;
        TMqttProtocolLevel eLevel;
        QString sUser;
        QString sPassword;
        const char* sConnect;
        bool fReport;
    };
    const TCase Cases[] = {
        {"level 3 as before", plMQTT31, u"u"_s, u"p"_s,
         "10 1C | 0006 4D5149736470 03 | C2 000A | 0008 7465737361726F31 | 0001 75 | 0001 70", false},
        {"level 4 with a login", plMQTT311, u"u"_s, u"p"_s,
         "10 1A | 0004 4D515454 04 | C2 000A | 0008 7465737361726F31 | 0001 75 | 0001 70", false},
        {"level 4 password without user is left out", plMQTT311, QString(), u"p"_s,
         "10 14 | 0004 4D515454 04 | 02 000A | 0008 7465737361726F31", true},
        {"level 3 password without user is sent", plMQTT31, QString(), u"p"_s,
         "10 19 | 0006 4D5149736470 03 | 42 000A | 0008 7465737361726F31 | 0001 70", false},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.sName);
        SetUp();
        Reports.clear();
        Client->SetClean(true);
        Client->SetProtocolLevel(c.eLevel);
        Client->SetUsername(c.sUser);
        Client->SetPassword(c.sPassword);
        EXPECT_EQ(Hex(ConnectF()), Hex(H(c.sConnect)));
        EXPECT_EQ(Reports.size(), c.fReport ? 1 : 0) << Reports.join(u'\n').toStdString();
    }
}

TEST_F(Level311Test, ClientIdentifierOutsideThePortableSetIsReportedButSent)
{
    struct TCase
    {
        QString sClientID;
        bool fReport;
    };
    const TCase Cases[] = {{u"tessaro1"_s, false},
                           {u"A1234567890123456789012"_s, false},
                           {u"A12345678901234567890123"_s, true},
                           {u"tessaro_host_CID1"_s, true}};
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.sClientID.toStdString());
        SetUp();
        Reports.clear();
        Kinds.clear();
        Client->SetClientID(c.sClientID);
        const QByteArray Connect = ConnectF();
        EXPECT_TRUE(Connect.contains(c.sClientID.toLatin1()));
        EXPECT_EQ(Reports.size(), c.fReport ? 1 : 0) << Reports.join(u'\n').toStdString();
        if (c.fReport) {
            EXPECT_TRUE(Reports.first().contains(c.sClientID));
            // most brokers take it: a note for the log, not a problem for the status line
            EXPECT_EQ(Kinds.last(), TMqttReportKind::Note);
        }
    }
}

TEST_F(Level311Test, SessionPresentWeighedAgainstTheCleanFlag)
{
    struct TCase
    {
        const char* sName;
        bool fClean;
        const char* sConnAck;
        bool fOnline;
        int iInFlightAfter;
        const char* sReport;
        TMqttReportKind eKind; // a note, or a problem for the status line
    };
    const TCase Cases[] = {
        {"clean, new session", true, "20 02 00 00", true, 0, "Neue Sitzung", TMqttReportKind::Note},
        {"clean, broker claims a session", true, "20 02 01 00", false, 0, "obwohl eine neue verlangt war",
         TMqttReportKind::Problem},
        {"kept, session present", false, "20 02 01 00", true, 2, "Sitzung beim Broker fortgesetzt",
         TMqttReportKind::Note},
        {"kept, session lost", false, "20 02 00 00", true, 0, "2 unbestätigte gesendete und 1 unfreigegebene",
         TMqttReportKind::Problem},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.sName);
        SetUp();
        Client->SetClean(c.fClean);
        // What an earlier link of this session left: two publications waiting, one QoS 2
        // message waiting for its release.
        Client->InFlight->AddPacket(7, H("32 06 0001 61 0007 31"), 0, 60);
        Client->InFlight->AddPacket(8, H("34 06 0001 61 0008 31"), 0, 60);
        Client->Releasables->AddMsg(9, u"a"_s, u"1"_s, qtEXACTLY_ONCE, 0, 0, false);
        ConnectF();
        Reports.clear();
        Kinds.clear();
        Link->FeedP(H(c.sConnAck));
        EXPECT_EQ(Client->Online(), c.fOnline);
        EXPECT_EQ(Client->InFlight->Count(), c.iInFlightAfter);
        EXPECT_EQ(Client->Releasables->Count(), c.iInFlightAfter / 2);
        ASSERT_EQ(Reports.size(), 1) << Reports.join(u'\n').toStdString();
        EXPECT_TRUE(Reports.first().contains(QString::fromUtf8(c.sReport))) << Reports.first().toStdString();
        EXPECT_EQ(Kinds.first(), c.eKind);
        if (!c.fOnline) {
            // The link closes and the usual reconnect follows.
            xClock.AdvanceP(0);
            EXPECT_EQ(Link->eStateF(), TFakeTransport::TState::Closed);
            xClock.AdvanceP(6000);
            EXPECT_EQ(Link->eStateF(), TFakeTransport::TState::Connecting);
        }
    }
}

TEST_F(Level311Test, SessionPresentIgnoredAtLevel3)
{
    Client->SetProtocolLevel(plMQTT31);
    Client->SetClean(true);
    ConnectF();
    // At level 3 the first byte is unused; a broker's stray bit there means nothing.
    Link->FeedP(H("20 02 01 00"));
    EXPECT_TRUE(Client->Online());
    EXPECT_THAT(Reports, IsEmpty());
}

TEST_F(Level311Test, RefusedFilterIsReportedAndDropped)
{
    GoOnlineP();
    Client->Subscribe(TMQTTTopicList{{u"ok/#"_s, 1}, {u"forbidden/#"_s, 1}, {u"also/ok"_s, 2}, {u"odd/answer"_s, 1}});
    const QByteArray Subscribe = Link->TakeSentF().first();
    Link->FeedP(H("90 06") + Subscribe.mid(2, 2) + H("01 80 02 03"));
    EXPECT_EQ(Client->InFlight->Count(), 0);
    TMQTTSubscriptionState xState;
    ASSERT_TRUE(fSubscriptionStateF(*Client, u"ok/#"_s, xState));
    EXPECT_TRUE(xState.fAcknowledgedF());
    EXPECT_EQ(xState.eQos, qtAT_LEAST_ONCE);
    ASSERT_TRUE(fSubscriptionStateF(*Client, u"also/ok"_s, xState));
    EXPECT_EQ(xState.eQos, qtEXACTLY_ONCE);
    EXPECT_FALSE(fSubscriptionStateF(*Client, u"forbidden/#"_s, xState));
    // QoS 3 does not exist: not recorded as granted.
    EXPECT_FALSE(fSubscriptionStateF(*Client, u"odd/answer"_s, xState));
    EXPECT_THAT(Reports, ElementsAre(u"Der Broker lehnt das Abonnement \"forbidden/#\" ab (SUBACK 0x80)."_s,
                                     u"Der Broker beantwortet das Abonnement \"odd/answer\" mit dem ungültigen "
                                     "Rückgabecode 3; es gilt als abgelehnt."_s));

    // A renewal after a reconnect asks only for what was granted.
    Client->SetAutoSubscribe(true);
    Link->DropP();
    xClock.AdvanceP(6000);
    Link->AcceptP();
    Link->TakeSentF();
    Link->FeedP(H("20 02 00 00"));
    const std::vector<std::string> Renewed = Hex(Link->TakeSentF());
    ASSERT_EQ(Renewed.size(), 2u);
    EXPECT_EQ(QByteArray::fromStdString(Renewed[0]).contains("66 6F 72 62"), false);
    EXPECT_EQ(QByteArray::fromStdString(Renewed[1]).contains("66 6F 72 62"), false);
}

TEST_F(Level311Test, RepeatsCarryDupOnlyOnPublish)
{
    struct TCase
    {
        const char* sName;
        TMqttProtocolLevel eLevel;
        std::function<void(TMQTTClient&)> Send;
        // The first send, and the repeat one retry period later.
        const char* sFirst;
        const char* sRepeat;
    };
    const TCase Cases[] = {
        {"publish, level 4", plMQTT311, [](TMQTTClient& c) { c.Publish(u"a"_s, u"1"_s, qtAT_LEAST_ONCE, false); },
         "32 06 0001 61 0001 31", "3A 06 0001 61 0001 31"},
        {"subscribe, level 4", plMQTT311, [](TMQTTClient& c) { c.Subscribe(u"a"_s, qtAT_LEAST_ONCE); },
         "82 06 0001 0001 61 01", "82 06 0001 0001 61 01"},
        {"unsubscribe, level 4", plMQTT311, [](TMQTTClient& c) { c.Unsubscribe(u"a"_s); }, "A2 05 0001 0001 61",
         "A2 05 0001 0001 61"},
        {"subscribe, level 3", plMQTT31, [](TMQTTClient& c) { c.Subscribe(u"a"_s, qtAT_LEAST_ONCE); },
         "82 06 0001 0001 61 01", "8A 06 0001 0001 61 01"},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.sName);
        SetUp();
        Client->SetProtocolLevel(c.eLevel);
        GoOnlineP();
        c.Send(*Client);
        EXPECT_THAT(Hex(Link->TakeSentF()), ElementsAre(Hex(H(c.sFirst))));
        xClock.AdvanceP(6000);
        EXPECT_THAT(Hex(Link->TakeSentF()), ElementsAre(Hex(H(c.sRepeat))));
    }
}

TEST_F(Level311Test, RepeatedPubRelHasFixedFlagsAtLevel4)
{
    for (const TMqttProtocolLevel eLevel : {plMQTT311, plMQTT31}) {
        SCOPED_TRACE(int(eLevel));
        SetUp();
        Client->SetProtocolLevel(eLevel);
        GoOnlineP();
        Client->Publish(u"a"_s, u"1"_s, qtEXACTLY_ONCE, false);
        Link->TakeSentF();
        Link->FeedP(H("50 02 0001"));
        EXPECT_THAT(Hex(Link->TakeSentF()), ElementsAre(Hex(H("62 02 0001"))));
        xClock.AdvanceP(6000);
        EXPECT_THAT(Hex(Link->TakeSentF()), ElementsAre(Hex(H(eLevel == plMQTT311 ? "62 02 0001" : "6A 02 0001"))));
    }
}

TEST_F(Level311Test, RefusedConnectionExplained)
{
    struct TCase
    {
        TMqttProtocolLevel eLevel;
        const char* sConnAck;
        const char* sReport; // empty: no report
    };
    const TCase Cases[] = {
        {plMQTT311, "20 02 00 01", "lehnt MQTT 3.1.1 ab"},
        {plMQTT311, "20 02 00 02", "lehnt die Client-Kennung \"tessaro1\" ab"},
        {plMQTT31, "20 02 00 02", "lehnt die Client-Kennung \"tessaro1\" ab"},
        {plMQTT311, "20 02 00 05", ""},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.sConnAck);
        SetUp();
        Client->SetProtocolLevel(c.eLevel);
        ConnectF();
        Reports.clear();
        Link->FeedP(H(c.sConnAck));
        EXPECT_FALSE(Client->Online());
        EXPECT_FALSE(Client->Enabled());
        if (*c.sReport == 0) {
            EXPECT_THAT(Reports, IsEmpty());
        } else {
            ASSERT_EQ(Reports.size(), 1);
            EXPECT_TRUE(Reports.first().contains(QString::fromUtf8(c.sReport))) << Reports.first().toStdString();
        }
    }
}

} // namespace
