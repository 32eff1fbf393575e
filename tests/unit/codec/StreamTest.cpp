// The receiver over a TCP byte stream: packets cut anywhere are finished with the next call's
// bytes, a broken length field is reported and the rest of that input dropped, and only Reset
// forgets a partly received packet.

#include "mqtt/uMQTT.h"
#include "tests/unit/codec/CodecSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace Qt::Literals::StringLiterals;
using CodecTest::TRecorder;
using CodecTest::xHexF;

namespace {

QByteArray xPublishF(quint16 anID, const QString& sTopic, const QString& sMessage, TMQTTQOSType eQos)
{
    TMQTTParser xEnc;
    xEnc.SendPublish(anID, sTopic, sMessage, eQos, false, false);
    return xEnc.TxStream();
}

struct TStreamCase
{
    const char* pName;
    QByteArray xStream;
    QStringList xEvents; // with header events
};

void PrintTo(const TStreamCase& x, std::ostream* os)
{
    *os << x.pName;
}

QStringList xFeedF(const QByteArray& xStream, const std::vector<qsizetype>& xPieces)
{
    TMQTTParser xParser;
    TRecorder xRec(xParser, true);
    qsizetype iPos = 0;
    for (qsizetype iPiece : xPieces) {
        xParser.Parse(QByteArrayView(xStream).sliced(iPos, iPiece));
        iPos += iPiece;
    }
    EXPECT_EQ(iPos, xStream.size());
    return xRec.Events;
}

std::vector<qsizetype> xRandomPiecesF(qsizetype iTotal, unsigned iSeed, qsizetype iMaxPiece)
{
    std::mt19937 xRng(iSeed);
    std::uniform_int_distribution<qsizetype> xDist(1, iMaxPiece);
    std::vector<qsizetype> x;
    for (qsizetype i = 0; i < iTotal;) {
        const qsizetype n = std::min(xDist(xRng), iTotal - i);
        x.push_back(n);
        i += n;
    }
    return x;
}

class Reassembly : public ::testing::TestWithParam<TStreamCase>
{
};

TEST_P(Reassembly, WholeBytewiseAndRandomPiecesGiveTheSameEvents)
{
    const TStreamCase& c = GetParam();
    const qsizetype n = c.xStream.size();
    const QStringList xWhole = xFeedF(c.xStream, {n});
    EXPECT_EQ(xWhole, c.xEvents) << xWhole.join(u'\n').toStdString();

    EXPECT_EQ(xFeedF(c.xStream, std::vector<qsizetype>(static_cast<size_t>(n), 1)), xWhole) << "byte by byte";
    for (unsigned iSeed = 1; iSeed <= 20; ++iSeed)
        EXPECT_EQ(xFeedF(c.xStream, xRandomPiecesF(n, iSeed, iSeed % 2 ? 7 : 300)), xWhole) << "seed " << iSeed;
    // Every single cut point.
    for (qsizetype i = 1; i < n && n <= 400; ++i)
        EXPECT_EQ(xFeedF(c.xStream, {i, n - i}), xWhole) << "cut at " << i;
}

const QString sBig(20000, u'z');

INSTANTIATE_TEST_SUITE_P(
    Streams, Reassembly,
    ::testing::Values(
        TStreamCase{"SessionStart",
                    xHexF("20 02 00 00 | 90 03 0001 00 | 32 0B 0003 612F62 0001 31322E35 | D0 00 | 62 02 0007"),
                    {u"header CONNACK"_s, u"connack ACCEPTED"_s, u"header SUBACK"_s, u"suback 1 (0)"_s,
                     u"header PUBLISH[1+]"_s, u"publish 1 'a/b' '12.5' qos1"_s, u"header PINGRESP"_s, u"pingresp"_s,
                     u"header PUBREL[1+]"_s, u"pubrel 7"_s}},
        TStreamCase{"TwoByteLength",
                    xPublishF(3, u"velm/AB:CD:EF:01:02:03/digimatic/value"_s, QString(200, u'7'), qtAT_LEAST_ONCE) +
                        xHexF("40 02 0003"),
                    {u"header PUBLISH[1+]"_s,
                     u"publish 3 'velm/AB:CD:EF:01:02:03/digimatic/value' '"_s + QString(200, u'7') + u"' qos1"_s,
                     u"header PUBACK"_s, u"puback 3"_s}},
        TStreamCase{"ThreeByteLength",
                    xHexF("D0 00") + xPublishF(0, u"big"_s, sBig, qtAT_MOST_ONCE) + xHexF("D0 00"),
                    {u"header PINGRESP"_s, u"pingresp"_s, u"header PUBLISH"_s,
                     u"publish 0 'big' '"_s + sBig + u"' qos0"_s, u"header PINGRESP"_s, u"pingresp"_s}},
        TStreamCase{"IgnoredAndEmptyPackets",
                    xHexF("40 03 000700 | 30 00 | F0 01 00 | 90 01 05 | 70 02 0009"),
                    {u"header PUBACK"_s, u"header PUBLISH"_s, u"header Reserved15"_s, u"header SUBACK"_s,
                     u"header PUBCOMP"_s, u"pubcomp 9"_s}}),
    [](const auto& x) { return std::string(x.param.pName); });

// A packet whose first part arrived stays pending; only Reset (a new connection) drops it.
TEST(Stream, ResetForgetsAPartlyReceivedPacket)
{
    TMQTTParser xParser;
    TRecorder xRec(xParser);
    xParser.Parse(xHexF("32 0B 0003 612F"));
    EXPECT_EQ(xParser.RxState(), rsVarHdr);
    xParser.Reset();
    EXPECT_EQ(xParser.RxState(), rsHdr);
    EXPECT_EQ(xParser.xMh, TMqttHeader{});
    xParser.Parse(xHexF("40 02 0001"));
    EXPECT_EQ(xRec.Events, QStringList{u"puback 1"_s});

    // Also within the length field.
    xParser.Parse(xHexF("30 80"));
    xParser.Reset();
    xParser.Parse(xHexF("40 02 0002"));
    EXPECT_EQ(xRec.Events, (QStringList{u"puback 1"_s, u"puback 2"_s}));
}

// Reset from an event handler (the client closing the link) drops the rest of that input.
TEST(Stream, ResetInsideAHandlerEndsTheInput)
{
    TMQTTParser xParser;
    TRecorder xRec(xParser);
    xParser.OnPubAck = [&](TMQTTParser* p, quint16 anID) {
        xRec.Events << u"puback %1"_s.arg(anID);
        p->Reset();
    };
    xParser.Parse(xHexF("40 02 0001 | 40 02 0002 | D0 00"));
    EXPECT_EQ(xRec.Events, QStringList{u"puback 1"_s});
    xParser.Parse(xHexF("D0 00"));
    EXPECT_EQ(xRec.Events, (QStringList{u"puback 1"_s, u"pingresp"_s}));
}

TEST(Stream, LongestLengthWaitsForItsBody)
{
    TMQTTParser xParser;
    TRecorder xRec(xParser);
    xParser.Parse(xHexF("30 FF FF FF 7F | 0001 61"));
    EXPECT_EQ(xParser.RxState(), rsVarHdr);
    EXPECT_TRUE(xRec.Events.isEmpty());
}

struct TBadLengthCase
{
    const char* pName;
    std::vector<const char*> xPieces;
    QStringList xEvents;
};

void PrintTo(const TBadLengthCase& x, std::ostream* os)
{
    *os << x.pName;
}

class BadLength : public ::testing::TestWithParam<TBadLengthCase>
{
};

// A fourth length byte with bit 7 set: one error event, the rest of that input is dropped,
// nothing is read past the data, and the next input starts with a new packet.
TEST_P(BadLength, IsReportedAndTheRestOfThatInputDropped)
{
    TMQTTParser xParser;
    TRecorder xRec(xParser);
    for (const char* p : GetParam().xPieces) {
        const QByteArray x = xHexF(p);
        // An exact-size copy, so that the sanitizers see any read past it.
        auto xExact = std::make_unique<char[]>(static_cast<size_t>(x.size()));
        std::memcpy(xExact.get(), x.constData(), static_cast<size_t>(x.size()));
        xParser.Parse(QByteArrayView(xExact.get(), x.size()));
    }
    QStringList xGot = xRec.Events;
    for (QString& s : xGot)
        if (s.startsWith(u"error "_s))
            s = u"error"_s;
    EXPECT_EQ(xGot, GetParam().xEvents) << xRec.Events.join(u'\n').toStdString();
    EXPECT_EQ(xParser.RxState(), rsHdr);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, BadLength,
    ::testing::Values(TBadLengthCase{"AtTheEnd", {"D0 00 | 30 FF FF FF FF"}, {u"pingresp"_s, u"error"_s}},
                      TBadLengthCase{"RestDropped", {"30 80 80 80 80 | D0 00 40 02 0001"}, {u"error"_s}},
                      TBadLengthCase{
                          "NextInputIsNew", {"30 FF FF FF FF 01 02 03", "40 02 0001"}, {u"error"_s, u"puback 1"_s}},
                      TBadLengthCase{"SplitLengthField",
                                     {"D0 00 30 FF", "FF", "FF FF 7F D0 00", "D0 00"},
                                     {u"pingresp"_s, u"error"_s, u"pingresp"_s}}),
    [](const auto& x) { return std::string(x.param.pName); });

TEST(Stream, BadLengthTextNamesTheProblem)
{
    TMQTTParser xParser;
    QString s;
    xParser.OnProtocolError = [&](TMQTTParser* p, const QString& a) {
        EXPECT_EQ(p, &xParser);
        s = a;
    };
    xParser.Parse(xHexF("32 FF FF FF FF 01 02 03"));
    EXPECT_EQ(s, u"remaining length longer than four bytes in a PUBLISH packet; 3 received bytes discarded"_s);
}

} // namespace
