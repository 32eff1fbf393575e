// Every decoder: input bytes against the events they fire, including bodies of unexpected
// size, the PUBLISH trimming rules and strings that run past the body.

#include "mqtt/uMQTT.h"
#include "tests/unit/codec/CodecSupport.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using CodecTest::TRecorder;
using CodecTest::xHexF;

namespace {

struct TDecodeCase
{
    const char* pName;
    const char* pHex;
    // Expected event lines (see TRecorder), separated by "\n"; empty: no event.
    const char* pEvents;
};

void PrintTo(const TDecodeCase& x, std::ostream* os)
{
    *os << x.pName;
}

QStringList xLinesF(const char* p)
{
    return QString::fromUtf8(p).split(u'\n', Qt::SkipEmptyParts);
}

class DecodeTable : public ::testing::TestWithParam<TDecodeCase>
{
};

TEST_P(DecodeTable, FiresExactlyTheseEvents)
{
    const TDecodeCase& c = GetParam();
    TMQTTParser xParser;
    TRecorder xRec(xParser);
    xParser.Parse(xHexF(c.pHex));
    EXPECT_EQ(xRec.Events, xLinesF(c.pEvents)) << xRec.Events.join(u'\n').toStdString();
    // Every case ends on a packet boundary.
    EXPECT_EQ(xParser.RxState(), rsHdr);
}

#define DECODE_CASE(name, hex, events)                                                                                 \
    TDecodeCase                                                                                                        \
    {                                                                                                                  \
#name, hex, events                                                                                             \
    }

INSTANTIATE_TEST_SUITE_P(ConnAck, DecodeTable,
                         ::testing::Values(DECODE_CASE(Code0, "20 02 00 00", "connack ACCEPTED"),
                                           DECODE_CASE(Code1, "20 02 00 01", "connack PROTOCOL UNACCEPTABLE"),
                                           DECODE_CASE(Code2, "20 02 00 02", "connack IDENTIFIER REJECTED"),
                                           DECODE_CASE(Code3, "20 02 00 03", "connack SERVER UNAVILABLE"),
                                           DECODE_CASE(Code4, "20 02 00 04", "connack BAD LOGIN"),
                                           DECODE_CASE(Code5, "20 02 00 05", "connack NOT AUTHORISED"),
                                           DECODE_CASE(Code6, "20 02 00 06", "connack RESERVED"),
                                           DECODE_CASE(Code7, "20 02 00 07", "connack RESERVED"),
                                           DECODE_CASE(Code200, "20 02 00 C8", "connack RESERVED"),
                                           DECODE_CASE(FirstByteIgnored, "20 02 FF 00", "connack ACCEPTED"),
                                           DECODE_CASE(BodyOfOneIgnored, "20 01 00", ""),
                                           DECODE_CASE(BodyOfThreeIgnored, "20 03 00 00 00", "")),
                         [](const auto& x) { return std::string(x.param.pName); });

INSTANTIATE_TEST_SUITE_P(
    Publish, DecodeTable,
    ::testing::Values(
        DECODE_CASE(Qos0, "30 09 | 0003 612F62 | 31322E35", "publish 0 'a/b' '12.5' qos0"),
        DECODE_CASE(Qos1, "32 0B | 0003 612F62 | 0001 | 31322E35", "publish 1 'a/b' '12.5' qos1"),
        DECODE_CASE(Qos2Retained, "35 0B | 0003 612F62 | FFFE | 31322E35", "publish 65534 'a/b' '12.5' qos2 retain"),
        DECODE_CASE(Qos3HasNoID, "36 07 | 0003 612F62 | 4142", "publish 0 'a/b' 'AB' qos3"),
        DECODE_CASE(MessageTrimmed, "30 0F | 0003 612F62 | 2020 31322E35 0D0A # two blanks, 12.5, CR LF\n 00 1F",
                    "publish 0 'a/b' '12.5' qos0"),
        DECODE_CASE(InnerBlanksKept, "30 09 | 0003 612F62 | 31 20 09 32", "publish 0 'a/b' '1 \t2' qos0"),
        DECODE_CASE(OnlyBlanks, "30 08 | 0003 612F62 | 20 0D 0A", "publish 0 'a/b' '' qos0"),
        DECODE_CASE(TopicNotTrimmed, "30 07 | 0005 20612062 20", "publish 0 ' a b ' '' qos0"),
        DECODE_CASE(Windows1252, "30 09 | 0003 E42F80 | 4772FC 81 # 81 is undefined",
                    "publish 0 '\xC3\xA4/\xE2\x82\xAC' 'Gr\xC3\xBC?' qos0"),
        DECODE_CASE(BodyOfThreeIgnored, "30 03 | 0001 61", ""),
        DECODE_CASE(BodyOfFourDelivered, "30 04 | 0002 6162", "publish 0 'ab' '' qos0"),
        DECODE_CASE(ZeroLengthIgnored, "30 00", ""),
        DECODE_CASE(TopicRunsPastBody, "30 04 | 0009 4142 # 9 bytes announced, 2 there", "publish 0 '' 'AB' qos0"),
        DECODE_CASE(IdMissing, "32 04 | 0002 6162", "publish 0 'ab' '' qos1"),
        DECODE_CASE(IdHalfThere, "32 05 | 0002 6162 | 07 # low byte reads as 0", "publish 1792 'ab' '' qos1")),
    [](const auto& x) { return std::string(x.param.pName); });

INSTANTIATE_TEST_SUITE_P(
    Acks, DecodeTable,
    ::testing::Values(
        DECODE_CASE(PubAck, "40 02 0007", "puback 7"), DECODE_CASE(PubRec, "50 02 1234", "pubrec 4660"),
        DECODE_CASE(PubRel, "62 02 0007", "pubrel 7"), DECODE_CASE(PubComp, "70 02 FFFF", "pubcomp 65535"),
        DECODE_CASE(UnsubAck, "B0 02 0009", "unsuback 9"), DECODE_CASE(PubAckBodyOfThree, "40 03 000700", ""),
        DECODE_CASE(PubRecBodyOfOne, "50 01 07", ""), DECODE_CASE(PubRelBodyOfThree, "62 03 000700", ""),
        DECODE_CASE(PubCompBodyOfOne, "70 01 07", ""), DECODE_CASE(UnsubAckBodyOfThree, "B0 03 000900", ""),
        DECODE_CASE(SubAck, "90 04 | 0005 | 00 81 # granted QoS keeps two bits", "suback 5 (0,1)"),
        DECODE_CASE(SubAckThree, "90 05 | 0006 | 02 01 00", "suback 6 (2,1,0)"),
        DECODE_CASE(SubAckNoQos, "90 02 0005", "suback 5 ()"), DECODE_CASE(SubAckBodyOfOne, "90 01 05", ""),
        DECODE_CASE(PingResp, "D0 00", "pingresp"), DECODE_CASE(PingRespWithBody, "D0 01 00", ""),
        DECODE_CASE(PingReq, "C0 00", "pingreq"), DECODE_CASE(Disconnect, "E0 00", "disconnect")),
    [](const auto& x) { return std::string(x.param.pName); });

INSTANTIATE_TEST_SUITE_P(
    BrokerSide, DecodeTable,
    ::testing::Values(
        DECODE_CASE(Connect, "10 15 0006 4D5149736470 03 02 000A 0007 43494431323334",
                    "connect 'MQIsdp' 3 'CID1234' '' '' 10 clean"),
        DECODE_CASE(ConnectEverything,
                    "10 1B | 0006 4D5149736470 03 | EE | FFFF | 0001 63 | 0001 77 | 0001 6D | 0001 75 | 0001 70",
                    "will 'w' 'm' qos1 retain\nconnect 'MQIsdp' 3 'c' 'u' 'p' 65535 clean"),
        DECODE_CASE(ConnectTruncated, "10 02 | 0006 # protocol name runs past the body",
                    "connect '' 0 '' '' '' 0 keep"),
        DECODE_CASE(Subscribe, "82 08 | 0005 | 0003 612F62 01", "subscribe 5 ('a/b':1)"),
        DECODE_CASE(SubscribeList, "82 10 | 0009 | 0001 61 01 | 0003 622F63 02 | 0001 64 07",
                    "subscribe 9 ('a':1,'b/c':2,'d':3)"),
        DECODE_CASE(SubscribeTailTooShort, "82 07 | 0009 | 0001 61 01 | 00 # one byte left", "subscribe 9 ('a':1)"),
        DECODE_CASE(SubscribeNoTopics, "82 02 0005", "subscribe 5 ()"), DECODE_CASE(SubscribeBodyOfOne, "82 01 05", ""),
        DECODE_CASE(Unsubscribe, "A2 0A | 0006 | 0001 61 | 0003 622F63", "unsubscribe 6 ('a':0,'b/c':0)"),
        DECODE_CASE(UnsubscribeBodyOfOne, "A2 01 05", "")),
    [](const auto& x) { return std::string(x.param.pName); });

INSTANTIATE_TEST_SUITE_P(Sequences, DecodeTable,
                         ::testing::Values(DECODE_CASE(TwoPackets, "D0 00 | 40 02 0007", "pingresp\npuback 7"),
                                           DECODE_CASE(TwoPublish,
                                                       "32 0B 0003 612F62 0001 31322E35 | 30 05 0001 78 3132",
                                                       "publish 1 'a/b' '12.5' qos1\npublish 0 'x' '12' qos0"),
                                           DECODE_CASE(AfterIgnoredBody, "40 03 000700 | D0 00", "pingresp"),
                                           DECODE_CASE(ReservedTypes, "00 02 1234 | F0 01 00 | 40 02 0001", "puback 1"),
                                           DECODE_CASE(ZeroLengthPublishThenAck, "30 00 | 40 02 0002", "puback 2")),
                         [](const auto& x) { return std::string(x.param.pName); });

// OnHeader comes with the first byte, before the rest of the packet, and xMh keeps it.
TEST(Decode, HeaderIsReportedAtTheFirstByte)
{
    TMQTTParser xParser;
    TRecorder xRec(xParser, true);
    EXPECT_EQ(xParser.xMh, TMqttHeader{});
    xParser.Parse(xHexF("3B"));
    EXPECT_EQ(xRec.Events, QStringList{u"header PUBLISH[Dup][1+][RETAIN]"_s});
    EXPECT_EQ(xParser.xMh, (TMqttHeader{mtPUBLISH, true, qtAT_LEAST_ONCE, true}));
    EXPECT_EQ(xParser.RxState(), rsLen);
}

// The parser's own text entry point uses the same code page.
TEST(Decode, ParseOfText)
{
    TMQTTParser xParser;
    TRecorder xRec(xParser);
    xParser.Parse(u"\u00D0\u0000"_s + u"0\u0004\u0000\u0001\u20AC\u00E4"_s);
    EXPECT_EQ(xRec.Events, (QStringList{u"pingresp"_s, u"publish 0 '\u20AC' '\u00E4' qos0"_s}));
}

// A handler may answer at once (the client sends PUBACK from OnPublish); decoding goes on.
TEST(Decode, HandlerMaySendWhileParsing)
{
    TMQTTParser xParser;
    TRecorder xRec(xParser);
    xParser.OnPublish = [](TMQTTParser* p, quint16 anID, const QString&, const QString&) { p->SendPubAck(anID); };
    xParser.Parse(xHexF("32 05 0001 61 0007 | 32 05 0001 61 0008 | D0 00"));
    EXPECT_EQ(xRec.Events, QStringList{u"pingresp"_s});
    ASSERT_EQ(xRec.Sent.size(), 2);
    EXPECT_EQ(xRec.Sent[0], xHexF("40 02 0007"));
    EXPECT_EQ(xRec.Sent[1], xHexF("40 02 0008"));
}

TEST(Decode, KeepAliveCountIsReloadedByReceivedPackets)
{
    TMQTTParser xParser;
    EXPECT_EQ(xParser.KeepAliveCount(), 0u);
    EXPECT_TRUE(xParser.CheckKeepAlive()); // count 0: nothing runs
    xParser.SetKeepAlive(1);
    EXPECT_EQ(xParser.KeepAliveCount(), 10u);
    for (int i = 0; i < 9; ++i)
        EXPECT_TRUE(xParser.CheckKeepAlive()) << i;
    EXPECT_FALSE(xParser.CheckKeepAlive());
    EXPECT_TRUE(xParser.CheckKeepAlive());
    EXPECT_EQ(xParser.KeepAliveCount(), 0u);

    xParser.Parse(xHexF("40 02")); // the length is complete
    EXPECT_EQ(xParser.KeepAliveCount(), 10u);
    xParser.CheckKeepAlive();
    xParser.CheckKeepAlive();
    xParser.Parse(xHexF("00 07")); // the body is complete
    EXPECT_EQ(xParser.KeepAliveCount(), 10u);
}

TEST(Decode, DefaultsOfANewParser)
{
    TMQTTParser xParser;
    EXPECT_EQ(xParser.KeepAlive(), 10);
    EXPECT_EQ(xParser.MaxRetries(), 8);
    EXPECT_EQ(xParser.RetryTime(), 60);
    EXPECT_EQ(xParser.WillQos, qtAT_LEAST_ONCE);
    EXPECT_FALSE(xParser.WillRetain);
    EXPECT_FALSE(xParser.Clean);
    EXPECT_FALSE(xParser.WillFlag());
    EXPECT_EQ(xParser.RxState(), rsHdr);
    EXPECT_EQ(xParser.xMh, (TMqttHeader{mtReserved15, false, qtAT_MOST_ONCE, false}));
}

TEST(Decode, DebugIsPrefixed)
{
    TMQTTParser xParser;
    QString s;
    xParser.Debug(u"nobody listens"_s);
    xParser.OnDebug = [&](TMQTTParser*, const QString& a) { s = a; };
    xParser.Debug(u"x"_s);
    EXPECT_EQ(s, u"P x"_s);
}

} // namespace
