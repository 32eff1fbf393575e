// Every encoder against byte-exact annotated hex, the remaining-length boundaries and the
// CONNECT flag combinations.

#include "mqtt/uMQTT.h"
#include "platform/SysUtils.h"
#include "tests/unit/codec/CodecSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;
using CodecTest::sHexF;
using CodecTest::xHexF;

namespace {

struct TEncodeCase
{
    const char* pName;
    std::function<void(TMQTTParser&)> fSend;
    const char* pHex;
    quint16 wSentID;
    // The OnLog line, or nullptr when the encoder does not log.
    const char* pLog;
};

void PrintTo(const TEncodeCase& x, std::ostream* os)
{
    *os << x.pName;
}

class EncodeTable : public ::testing::TestWithParam<TEncodeCase>
{
};

TEST_P(EncodeTable, WritesExactBytesAndReportsThem)
{
    const TEncodeCase& c = GetParam();
    TMQTTParser xParser;
    QList<QByteArray> xSent;
    QList<quint16> xIDs;
    QStringList xLog;
    xParser.OnSend = [&](TMQTTParser* pSender, quint16 anID, int iRetry, const QByteArray& x) {
        EXPECT_EQ(pSender, &xParser);
        EXPECT_EQ(iRetry, 0);
        xSent << x;
        xIDs << anID;
    };
    xParser.OnLog = [&](TMQTTParser*, const TMqttHeader& h, quint16 anID, const QString& t, const QString& v) {
        xLog << u"%1%2 %3 '%4' '%5'"_s.arg(sMhTypeF(h), sMhFlagsF(h)).arg(anID).arg(t, v);
    };
    c.fSend(xParser);
    ASSERT_EQ(xSent.size(), 1);
    EXPECT_EQ(sHexF(xSent[0]), sHexF(xHexF(c.pHex)));
    EXPECT_EQ(xIDs[0], c.wSentID);
    EXPECT_EQ(xParser.TxStream(), xSent[0]);
    if (c.pLog)
        EXPECT_EQ(xLog, QStringList{QString::fromUtf8(c.pLog)});
    else
        EXPECT_TRUE(xLog.isEmpty()) << xLog.join(u'\n').toStdString();
}

const TMQTTTopicList xThreeTopics{{u"a"_s, 1}, {u"b/c"_s, 2}, {u"d"_s, 7}};

INSTANTIATE_TEST_SUITE_P(
    Encoders, EncodeTable,
    ::testing::Values(
        TEncodeCase{"ConnectExample",
                    [](TMQTTParser& p) {
                        p.Clean = true;
                        p.SendConnect(u"CID1234"_s, {}, {}, 10, true);
                    },
                    "10 15 | 0006 4D5149736470 # MQIsdp\n 03 02 000A | 0007 43494431323334 # CID1234", 0,
                    "CONNECT 0 '' ''"},
        TEncodeCase{"PublishQos1",
                    [](TMQTTParser& p) { p.SendPublish(1, u"a/b"_s, u"12.5"_s, qtAT_LEAST_ONCE, false, false); },
                    "32 0B | 0003 612F62 | 0001 | 31322E35", 1, "PUBLISH[1+] 1 'a/b' '12.5'"},
        TEncodeCase{"PublishQos0",
                    [](TMQTTParser& p) { p.SendPublish(1, u"a/b"_s, u"12.5"_s, qtAT_MOST_ONCE, false, false); },
                    "30 09 | 0003 612F62 | 31322E35 # no id at QoS 0", 1, "PUBLISH 1 'a/b' '12.5'"},
        TEncodeCase{"PublishQos2DupRetain",
                    [](TMQTTParser& p) { p.SendPublish(300, u"a/b"_s, u"x"_s, qtEXACTLY_ONCE, true, true); },
                    "3D 08 | 0003 612F62 | 012C | 78", 300, "PUBLISH[Dup][=1][RETAIN] 300 'a/b' 'x'"},
        TEncodeCase{"PublishEmptyMessage",
                    [](TMQTTParser& p) { p.SendPublish(0, u"a/b"_s, {}, qtAT_MOST_ONCE, false, true); },
                    "31 05 | 0003 612F62", 0, "PUBLISH[RETAIN] 0 'a/b' ''"},
        TEncodeCase{"PublishWindows1252",
                    [](TMQTTParser& p) {
                        p.SendPublish(0, u"\u00E4/\u20AC"_s, u"Gr\u00FC\u00DFe \u4E2D"_s, qtAT_MOST_ONCE, false, false);
                    },
                    "30 0C | 0003 E42F80 # a-umlaut / euro\n 4772FCDF65 20 3F # CJK becomes ?", 0,
                    "PUBLISH 0 '\xC3\xA4/\xE2\x82\xAC' 'Gr\xC3\xBC\xC3\x9F"
                    "e \xE4\xB8\xAD'"},
        TEncodeCase{"PubAck", [](TMQTTParser& p) { p.SendPubAck(7); }, "40 02 0007", 7, nullptr},
        TEncodeCase{"PubRec", [](TMQTTParser& p) { p.SendPubRec(0x1234); }, "50 02 1234", 0x1234, nullptr},
        TEncodeCase{"PubRel", [](TMQTTParser& p) { p.SendPubRel(7, false); }, "62 02 0007 # QoS 1 bits", 7, nullptr},
        TEncodeCase{"PubRelDup", [](TMQTTParser& p) { p.SendPubRel(7, true); }, "6A 02 00 07", 7, nullptr},
        TEncodeCase{"PubComp", [](TMQTTParser& p) { p.SendPubComp(65535); }, "70 02 FFFF", 65535, nullptr},
        TEncodeCase{"SubscribeOne", [](TMQTTParser& p) { p.SendSubscribe(5, u"a/b"_s, qtAT_LEAST_ONCE); },
                    "82 08 | 0005 | 0003 612F62 01", 5, "SUBSCRIBE[1+] 5 'a/b' ''"},
        TEncodeCase{"SubscribeList", [](TMQTTParser& p) { p.SendSubscribe(9, xThreeTopics); },
                    "82 10 | 0009 | 0001 61 01 | 0003 622F63 02 | 0001 64 03 # only the two QoS bits", 9,
                    "SUBSCRIBE[1+] 9 'a  b/c  d  ' ''"},
        TEncodeCase{"UnsubscribeOne", [](TMQTTParser& p) { p.SendUnsubscribe(6, u"a/b"_s); },
                    "A2 07 | 0006 | 0003 612F62", 6, "UNSUBSCRIBE[1+] 6 'a/b' ''"},
        TEncodeCase{"UnsubscribeList", [](TMQTTParser& p) { p.SendUnsubscribe(6, xThreeTopics); },
                    "A2 0D | 0006 | 0001 61 | 0003 622F63 | 0001 64", 6, "UNSUBSCRIBE[1+] 6 'a  b/c  d  ' ''"},
        TEncodeCase{"Ping", [](TMQTTParser& p) { p.SendPing(); }, "C0 00", 0, nullptr},
        TEncodeCase{"Disconnect", [](TMQTTParser& p) { p.SendDisconnect(); }, "E0 00", 0, "DISCONNECT 0 '' ''"},
        TEncodeCase{"ConnAck", [](TMQTTParser& p) { p.SendConnAck(rcSERVER); }, "20 02 00 03", 0, nullptr},
        TEncodeCase{"SubAck",
                    [](TMQTTParser& p) {
                        p.SendSubAck(5, {qtAT_MOST_ONCE, qtAT_LEAST_ONCE, qtEXACTLY_ONCE});
                    },
                    "90 05 | 0005 | 00 01 02", 5, nullptr},
        TEncodeCase{"UnsubAck", [](TMQTTParser& p) { p.SendUnsubAck(9); }, "B0 02 0009", 9, nullptr},
        TEncodeCase{"PingResp", [](TMQTTParser& p) { p.SendPingResp(); }, "D0 00", 0, nullptr}),
    [](const ::testing::TestParamInfo<TEncodeCase>& x) { return std::string(x.param.pName); });

// CONNECT flags: 80 user name, 40 password, 20 will retain, 18 will QoS, 04 will, 02 clean.
INSTANTIATE_TEST_SUITE_P(
    ConnectFlags, EncodeTable,
    ::testing::Values(
        TEncodeCase{"Plain", [](TMQTTParser& p) { p.SendConnect(u"c"_s, {}, {}, 30, false); },
                    "10 0F | 0006 4D5149736470 03 | 00 | 001E | 0001 63", 0, "CONNECT 0 '' ''"},
        TEncodeCase{"UserOnly", [](TMQTTParser& p) { p.SendConnect(u"c"_s, u"user"_s, {}, 30, false); },
                    "10 15 | 0006 4D5149736470 03 | 80 | 001E | 0001 63 | 0004 75736572 # no password string", 0,
                    "CONNECT 0 'user' ''"},
        TEncodeCase{"UserAndPassword", [](TMQTTParser& p) { p.SendConnect(u"c"_s, u"user"_s, u"pw"_s, 30, false); },
                    "10 19 | 0006 4D5149736470 03 | C0 | 001E | 0001 63 | 0004 75736572 | 0002 7077", 0,
                    "CONNECT 0 'user' '***'"},
        TEncodeCase{"WillRetainQos2",
                    [](TMQTTParser& p) {
                        p.SetWill(u"w/t"_s, u"bye"_s, qtEXACTLY_ONCE, true);
                        p.SendConnect(u"c"_s, {}, {}, 10, false);
                    },
                    "10 19 | 0006 4D5149736470 03 | 34 | 000A | 0001 63 | 0003 772F74 | 0003 627965", 0,
                    "CONNECT 0 '' ''"},
        TEncodeCase{"Clean",
                    [](TMQTTParser& p) {
                        p.Clean = true;
                        p.SendConnect(u"c"_s, {}, {}, 10, true);
                    },
                    "10 0F 0006 4D5149736470 03 02 000A 0001 63", 0, "CONNECT 0 '' ''"},
        TEncodeCase{"CleanArgumentNotConsulted", [](TMQTTParser& p) { p.SendConnect(u"c"_s, {}, {}, 10, true); },
                    "10 0F 0006 4D5149736470 03 00 000A 0001 63 # the field Clean decides", 0, "CONNECT 0 '' ''"},
        TEncodeCase{"Everything",
                    [](TMQTTParser& p) {
                        p.Clean = true;
                        p.SetWill(u"w"_s, u"m"_s, qtAT_LEAST_ONCE, false);
                        p.SendConnect(u"c"_s, u"u"_s, u"p"_s, 0xFFFF, true);
                    },
                    "10 1B | 0006 4D5149736470 03 | CE | FFFF | 0001 63 | 0001 77 | 0001 6D | 0001 75 | 0001 70", 0,
                    "CONNECT 0 'u' '***'"},
        TEncodeCase{"WillWithoutMessageIsNoWill",
                    [](TMQTTParser& p) {
                        p.SetWill(u"w/t"_s, {}, qtEXACTLY_ONCE, true);
                        p.SendConnect(u"c"_s, {}, {}, 10, false);
                    },
                    "10 0F 0006 4D5149736470 03 00 000A 0001 63", 0, "CONNECT 0 '' ''"},
        TEncodeCase{"EmptyClientID", [](TMQTTParser& p) { p.SendConnect({}, {}, {}, 10, false); },
                    "10 0E 0006 4D5149736470 03 00 000A 0000 # the identifier is always written", 0,
                    "CONNECT 0 '' ''"}),
    [](const ::testing::TestParamInfo<TEncodeCase>& x) { return std::string(x.param.pName); });

TEST(Encode, ConnectTakesTheKeepAlive)
{
    TMQTTParser xParser;
    xParser.SendConnect(u"c"_s, {}, {}, 42, false);
    EXPECT_EQ(xParser.KeepAlive(), 42);
    EXPECT_EQ(xParser.KeepAliveCount(), 420u);
}

TEST(Encode, SetWillFlagNeedsTopicAndMessage)
{
    TMQTTParser xParser;
    EXPECT_FALSE(xParser.WillFlag());
    xParser.SetWill(u"t"_s, u"m"_s, qtAT_MOST_ONCE, false);
    EXPECT_TRUE(xParser.WillFlag());
    xParser.SetWill({}, u"m"_s, qtAT_MOST_ONCE, false);
    EXPECT_FALSE(xParser.WillFlag());
    xParser.SetWill(u"t"_s, {}, qtAT_MOST_ONCE, false);
    EXPECT_FALSE(xParser.WillFlag());
}

// A long packet followed by a short one: the reused transmit buffer holds only the second.
TEST(Encode, EachPacketIsSentAlone)
{
    TMQTTParser xParser;
    CodecTest::TRecorder xRec(xParser);
    xParser.SendPublish(1, u"topic"_s, QString(500, u'x'), qtAT_LEAST_ONCE, false, false);
    xParser.SendPing();
    ASSERT_EQ(xRec.Sent.size(), 2);
    EXPECT_EQ(xRec.Sent[0].size(), 1 + 2 + 7 + 2 + 500);
    EXPECT_EQ(sHexF(xRec.Sent[1]), u"C0 00"_s);
}

struct TLengthCase
{
    qsizetype iLength;
    const char* pHex;
};

class RemainingLength : public ::testing::TestWithParam<TLengthCase>
{
};

TEST_P(RemainingLength, Field)
{
    EXPECT_EQ(sHexF(xRemainingLengthF(GetParam().iLength)), sHexF(xHexF(GetParam().pHex)));
}

INSTANTIATE_TEST_SUITE_P(Boundaries, RemainingLength,
                         ::testing::Values(TLengthCase{0, "00"}, TLengthCase{127, "7F"}, TLengthCase{128, "80 01"},
                                           TLengthCase{16383, "FF 7F"}, TLengthCase{16384, "80 80 01"},
                                           TLengthCase{2097151, "FF FF 7F"}, TLengthCase{2097152, "80 80 80 01"},
                                           TLengthCase{268435455, "FF FF FF 7F"}),
                         [](const ::testing::TestParamInfo<TLengthCase>& x) {
                             return "L" + std::to_string(x.param.iLength);
                         });

// A real packet of that size through the encoder and back through the decoder (the largest
// boundary would take a quarter of a gigabyte and is shown by the field alone).
class RemainingLengthPublish : public RemainingLength
{
};

TEST_P(RemainingLengthPublish, RoundTrips)
{
    const qsizetype iLength = GetParam().iLength;
    TMQTTParser xParser;
    CodecTest::TRecorder xRec(xParser);
    // Empty topic (00 00), QoS 0: the message takes the rest.
    const QString sMessage(iLength - 2, u'x');
    xParser.SendPublish(0, {}, sMessage, qtAT_MOST_ONCE, false, false);
    ASSERT_EQ(xRec.Sent.size(), 1);
    const QByteArray xHead = QByteArray(1, '\x30') + xHexF(GetParam().pHex);
    EXPECT_EQ(sHexF(xRec.Sent[0].left(xHead.size())), sHexF(xHead));
    EXPECT_EQ(xRec.Sent[0].size(), xHead.size() + iLength);

    QString sGot;
    xParser.OnPublish = [&](TMQTTParser*, quint16, const QString&, const QString& m) { sGot = m; };
    xParser.Parse(xRec.Sent[0]);
    EXPECT_EQ(sGot.size(), sMessage.size());
    EXPECT_EQ(sGot, sMessage);
}

INSTANTIATE_TEST_SUITE_P(Boundaries, RemainingLengthPublish,
                         ::testing::Values(TLengthCase{127, "7F"}, TLengthCase{128, "80 01"},
                                           TLengthCase{16383, "FF 7F"}, TLengthCase{16384, "80 80 01"},
                                           TLengthCase{2097151, "FF FF 7F"}, TLengthCase{2097152, "80 80 80 01"}),
                         [](const ::testing::TestParamInfo<TLengthCase>& x) {
                             return "L" + std::to_string(x.param.iLength);
                         });
TEST(Encode, RemainingLengthBeyondFourBytesIsRejected)
{
    EXPECT_THROW(xRemainingLengthF(268435456), ERangeError);
    EXPECT_THROW(xRemainingLengthF(-1), ERangeError);
}

// A string needs a two-byte length: longer ones are refused before anything is sent or logged.
TEST(Encode, StringLongerThan65535BytesIsRefused)
{
    TMQTTParser xParser;
    int iSent = 0;
    int iLogged = 0;
    xParser.OnSend = [&](TMQTTParser*, quint16, int, const QByteArray&) { ++iSent; };
    xParser.OnLog = [&](TMQTTParser*, const TMqttHeader&, quint16, const QString&, const QString&) { ++iLogged; };
    const QString sLong(65536, u'a');
    EXPECT_THROW(xParser.SendPublish(1, sLong, u"m"_s, qtAT_MOST_ONCE, false, false), ERangeError);
    EXPECT_THROW(xParser.SendSubscribe(1, sLong, qtAT_MOST_ONCE), ERangeError);
    EXPECT_THROW(xParser.SendSubscribe(1, TMQTTTopicList{{u"ok"_s, 0}, {sLong, 0}}), ERangeError);
    EXPECT_THROW(xParser.SendUnsubscribe(1, sLong), ERangeError);
    EXPECT_THROW(xParser.SendConnect(u"c"_s, u"u"_s, sLong, 10, false), ERangeError);
    EXPECT_EQ(iSent, 0);
    EXPECT_EQ(iLogged, 0);

    // 65535 bytes still fit, and a long message is no string.
    xParser.SendPublish(1, QString(65535, u'a'), sLong, qtAT_MOST_ONCE, false, false);
    EXPECT_EQ(iSent, 1);
    EXPECT_EQ(xParser.TxStream().size(), 1 + 3 + 2 + 65535 + 65536);
}

// The log shows the password only as "***" and never more than 100 characters.
TEST(Encode, LogTextsAreCutAndHidePasswords)
{
    TMQTTParser xParser;
    QStringList xLog;
    xParser.OnLog = [&](TMQTTParser*, const TMqttHeader&, quint16, const QString& t, const QString& v) {
        xLog << t << v;
    };
    xParser.SendConnect(u"c"_s, u"user"_s, u"secret"_s, 10, false);
    xParser.SendPublish(1, u"t"_s, QString(150, u'v'), qtAT_MOST_ONCE, false, false);
    ASSERT_EQ(xLog.size(), 4);
    EXPECT_EQ(xLog[1], u"***"_s);
    EXPECT_EQ(xLog[3], QString(97, u'v') + u"..."_s);
}

} // namespace
