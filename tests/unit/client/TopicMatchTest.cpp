#include "mqtt/uMQTTComps.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

struct TMatchCase
{
    const char16_t* sFilter;
    const char16_t* sTopic;
    bool fMatch;
};

const TMatchCase MatchCases[] = {
    {u"#", u"a", true},
    {u"#", u"a/b/c", true},
    {u"#", u"", true},
    {u"a/#", u"a", true},
    {u"a/#", u"a/b/c", true},
    {u"a/#", u"b/c", false},
    {u"a/+", u"a/b", true},
    {u"a/+", u"a/b/c", false},
    {u"a/+", u"a", false},
    {u"+/+", u"/x", true},
    {u"a/b", u"a/b", true},
    {u"a/b", u"a/B", false},
    {u"a/b", u"a/b/", false},
    {u"a//b", u"a//b", true},
    {u"a/+/c", u"a//c", true},
    // A "#" that is not the last level is plain text.
    {u"#/b", u"x/b", false},
    {u"#/b", u"#/b", true},
    {u"velm/+/digimatic/value", u"velm/AB:CD:EF:01:02:03/digimatic/value", true},
    {u"velm/AB:CD:EF:01:02:03/#", u"velm/AB:CD:EF:01:02:03/digimatic/request/set", true},
};

class TopicMatch : public ::testing::TestWithParam<TMatchCase>
{
};

TEST_P(TopicMatch, FilterAgainstTopic)
{
    const TMatchCase& x = GetParam();
    EXPECT_EQ(fTopicMatchF(QString::fromUtf16(x.sFilter), QString::fromUtf16(x.sTopic)), x.fMatch)
        << QString::fromUtf16(x.sFilter).toStdString() << " vs " << QString::fromUtf16(x.sTopic).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, TopicMatch, ::testing::ValuesIn(MatchCases));

TEST(TopicLevels, EmptyLevelsCount)
{
    EXPECT_EQ(xTopicLevelsF(u""_s), QStringList{u""_s});
    EXPECT_EQ(xTopicLevelsF(u"/a/"_s), (QStringList{u""_s, u"a"_s, u""_s}));
}

} // namespace
