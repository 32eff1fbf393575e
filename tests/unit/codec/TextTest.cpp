// Log texts, header flags and the Windows-1252 conversion of the wire.

#include "mqtt/uMQTT.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(Text, LogTextIsCutAt100Characters)
{
    EXPECT_EQ(sLogTextF(QString(150, u'a')), QString(97, u'a') + u"..."_s);
    EXPECT_EQ(sLogTextF(QString(101, u'a')).size(), 100);
    const QString s100 = u"a\rb\nc\bd"_s + QString(93, u'e');
    ASSERT_EQ(s100.size(), 100);
    EXPECT_EQ(sLogTextF(s100), u"a b c d"_s + QString(93, u'e'));
    // The cut comes first, so a line break behind it is gone rather than a blank.
    EXPECT_EQ(sLogTextF(QString(96, u'x') + u"\r\nyyyyy"_s), QString(96, u'x') + u" ..."_s);
    EXPECT_EQ(sLogTextF({}), QString());
}

struct TFlagsCase
{
    quint8 bFirst;
    const char* pType;
    const char* pFlags;
};

class HeaderText : public ::testing::TestWithParam<TFlagsCase>
{
};

TEST_P(HeaderText, TypeAndFlags)
{
    const TMqttHeader x = TMqttHeader::FromByteF(GetParam().bFirst);
    EXPECT_EQ(sMhTypeF(x), QString::fromLatin1(GetParam().pType));
    EXPECT_EQ(sMhFlagsF(x), QString::fromLatin1(GetParam().pFlags));
}

INSTANTIATE_TEST_SUITE_P(Headers, HeaderText,
                         ::testing::Values(TFlagsCase{0x30, "PUBLISH", ""},
                                           TFlagsCase{0x3B, "PUBLISH", "[Dup][1+][RETAIN]"},
                                           TFlagsCase{0x34, "PUBLISH", "[=1]"}, TFlagsCase{0x36, "PUBLISH", ""},
                                           TFlagsCase{0x31, "PUBLISH", "[RETAIN]"},
                                           TFlagsCase{0x6A, "PUBREL", "[Dup][1+]"}, TFlagsCase{0x00, "Reserved", ""},
                                           TFlagsCase{0xF0, "Reserved15", ""}, TFlagsCase{0xE0, "DISCONNECT", ""}));

TEST(Text, HeaderByteRoundTrips)
{
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(TMqttHeader::FromByteF(static_cast<quint8>(b)).ByteF(), b);
    EXPECT_EQ((TMqttHeader{mtPUBLISH, true, qtAT_LEAST_ONCE, true}).ByteF(), 0x3B);
}

TEST(Text, NameTables)
{
    EXPECT_EQ(MsgTypeNames[mtUNSUBACK], u"UNSUBACK"_s);
    EXPECT_EQ(QosNames[qtEXACTLY_ONCE], u"EXACTLY_ONCE"_s);
    EXPECT_EQ(QosMarks[qtAT_LEAST_ONCE], u"1+"_s);
    EXPECT_TRUE(QosMarks[qtReserved3].isEmpty());
    EXPECT_EQ(RcNames[rcSERVER], u"SERVER UNAVILABLE"_s);
    EXPECT_EQ(FailureNames[mfMaxentries], u"MAX RETRIES EXCEEDED"_s);
}

struct TAnsiCase
{
    const char16_t* pText;
    const char* pBytes;
};

class Windows1252 : public ::testing::TestWithParam<TAnsiCase>
{
};

TEST_P(Windows1252, TextToBytes)
{
    EXPECT_EQ(xAnsiBytesF(QStringView(GetParam().pText)), QByteArray(GetParam().pBytes));
}

INSTANTIATE_TEST_SUITE_P(
    Characters, Windows1252,
    ::testing::Values(TAnsiCase{u"abc", "abc"}, TAnsiCase{u"\u20AC", "\x80"}, TAnsiCase{u"\u00FF\u00A0", "\xFF\xA0"},
                      TAnsiCase{u"\u0178\u017E\u2122", "\x9F\x9E\x99"},
                      TAnsiCase{u"\u4E2D", "?"},          // not in the code page
                      TAnsiCase{u"\U0001F600x", "?x"},    // a surrogate pair is one character
                      TAnsiCase{u"\xD800x", "?x"},        // a lone surrogate
                      TAnsiCase{u"\u0081\u0100", "??"})); // control 81 has no byte; neither has U+0100

TEST(Text, EveryDefinedByteRoundTrips)
{
    const QByteArray xUndefined("\x81\x8D\x8F\x90\x9D");
    for (int b = 0; b < 256; ++b) {
        const QByteArray x(1, static_cast<char>(b));
        const QString s = sAnsiTextF(x);
        ASSERT_EQ(s.size(), 1);
        if (xUndefined.contains(static_cast<char>(b)))
            EXPECT_EQ(s, u"?"_s) << b;
        else
            EXPECT_EQ(xAnsiBytesF(s), x) << b;
    }
    EXPECT_EQ(sAnsiTextF("\x80\x85\xE4"), u"\u20AC\u2026\u00E4"_s);
    EXPECT_EQ(sAnsiTextF("plain"), u"plain"_s);
}

} // namespace
