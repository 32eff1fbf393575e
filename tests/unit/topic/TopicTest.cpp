// Splitting MQTT topics into segments and the questions asked about them.

#include "Vx/mqtt/VxMqttHelper.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

struct TSplitCase
{
    QString sTopic;
    QStringList Segments;
};

TEST(TopicTest, SplitsIntoSegments)
{
    const TSplitCase aCases[] = {
        {u"velm/AB:CD:EF:01:02:03/digimatic/value"_s, {u"velm"_s, u"AB:CD:EF:01:02:03"_s, u"digimatic"_s, u"value"_s}},
        {u"velm/"_s, {u"velm"_s, QString()}},
        {u"/a/b"_s, {QString(), u"a"_s, u"b"_s}},
        {u"a//b"_s, {u"a"_s, QString(), u"b"_s}},
        {u"/"_s, {QString(), QString()}},
        {QString(), {}},
        {u"   "_s, {}},
        // Blanks and control characters separate segments like "/".
        {u"a b/c"_s, {u"a"_s, u"b"_s, u"c"_s}},
        {u"  a"_s, {u"a"_s}},
        {u"a /b"_s, {u"a"_s, u"b"_s}},
        {u"a/ b"_s, {u"a"_s, u"b"_s}},
        {u"a\t\nb"_s, {u"a"_s, u"b"_s}},
        {u"a/ /b"_s, {u"a"_s, QString(), u"b"_s}},
        // Only a "/" at the very end adds the empty last segment.
        {u"a/ "_s, {u"a"_s}},
        // Quoted segments keep "/" and blanks; "" stands for one quotation mark.
        {u"\"a/b\"/c"_s, {u"a/b"_s, u"c"_s}},
        {u"\"say \"\"hi\"\"\""_s, {u"say \"hi\""_s}},
        {u"\"a b\"c/d"_s, {u"a b"_s, u"c"_s, u"d"_s}},
        {u"\"x\"/"_s, {u"x"_s, QString()}},
        {u"\"\"/a"_s, {QString(), u"a"_s}},
        {u"\"open/end"_s, {u"open/end"_s}},
        {u"a\"b/c"_s, {u"a\"b"_s, u"c"_s}},
        // Non-ASCII characters are ordinary characters.
        {u"zähler/größe"_s, {u"zähler"_s, u"größe"_s}},
        // A character with the code 0 ends the topic.
        {QStringView(u"a/b\0/c/d", 8).toString(), {u"a"_s, u"b"_s}},
        {QStringView(u"\0a", 2).toString(), {}},
    };
    for (const auto& c : aCases) {
        TVxMqttTopic xTopic;
        xTopic.SetTopic(c.sTopic);
        EXPECT_EQ(static_cast<const QStringList&>(xTopic), c.Segments) << c.sTopic.toStdString();
        EXPECT_EQ(xTopic.Count(), c.Segments.size());
        EXPECT_EQ(xTopic.Topic(), c.sTopic);
    }
}

TEST(TopicTest, NewTopicReplacesAllSegments)
{
    TVxMqttTopic xTopic(u"velm/AB/digimatic/value"_s);
    xTopic.SetTopic(u"x/y"_s);
    EXPECT_EQ(static_cast<const QStringList&>(xTopic), (QStringList{u"x"_s, u"y"_s}));
    xTopic.SetTopic(QString());
    EXPECT_EQ(xTopic.Count(), 0);
}

TEST(TopicTest, TokensAndChecks)
{
    const TVxMqttTopic xTopic(u"velm/AB/digimatic/value"_s);
    const struct
    {
        int iPos;
        QString sToken;
    } aTokens[] = {{0, u"velm"_s}, {1, u"AB"_s}, {3, u"value"_s}, {4, QString()}, {1000, QString()}};
    for (const auto& c : aTokens)
        EXPECT_EQ(xTopic.GetToken(c.iPos), c.sToken) << c.iPos;

    const struct
    {
        int iNo;
        QString sCompare;
        bool fExpected;
    } aChecks[] = {
        {0, u"VELM"_s, true}, {0, u"velm"_s, true}, {1, u"ab"_s, true},    {0, u"vel"_s, false},
        {4, QString(), true}, {4, u"x"_s, false},   {3, QString(), false},
    };
    for (const auto& c : aChecks)
        EXPECT_EQ(xTopic.fTopicCheckF(c.iNo, c.sCompare), c.fExpected) << c.iNo << " " << c.sCompare.toStdString();

    // Only ASCII letters compare without regard to case.
    EXPECT_FALSE(TVxMqttTopic(u"Zähler"_s).fTopicCheckF(0, u"ZÄHLER"_s));
    EXPECT_TRUE(TVxMqttTopic(u"Zähler"_s).fTopicCheckF(0, u"zäHLER"_s));
}

TEST(TopicTest, NegativePositionRaisesTheListIndexError)
{
    const TVxMqttTopic xTopic(u"a/b"_s);
    try {
        (void)xTopic.GetToken(-1);
        ADD_FAILURE() << "no error";
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), u"List index out of bounds (-1)"_s);
    }
    EXPECT_THROW((void)xTopic.fTopicCheckF(-2, QString()), EListError);
}

TEST(TopicTest, TopicPart)
{
    const TVxMqttTopic xTopic(u"velm/AB/digimatic/value"_s);
    const struct
    {
        int iCnt;
        QString sExpected;
    } aCases[] = {
        {2, u"velm/AB/"_s}, {1, u"velm/"_s}, {0, QString()}, {-1, QString()}, {10, u"velm/AB/digimatic/value/"_s},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(xTopic.sTopicPartF(c.iCnt), c.sExpected) << c.iCnt;
    EXPECT_EQ(TVxMqttTopic().sTopicPartF(2), QString());
    EXPECT_EQ(TVxMqttTopic(u"velm/"_s).sTopicPartF(5), u"velm//"_s);
}

} // namespace
