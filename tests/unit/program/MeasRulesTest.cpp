// What a received reading types: conversion to the user's locale, the thousands-grouping
// rule, the refusal of control characters, Enter after the value; and the MAC a topic
// teaches.

#include "Vx/mqtt/VxMqttMeas.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QLocale xGerman(QLocale::German, QLocale::Germany);
const QLocale xEnglish(QLocale::English, QLocale::UnitedStates);

struct TConvertCase
{
    QString sPayload;
    QString sGerman;
    QString sEnglish;
};

class MeasConvert : public ::testing::TestWithParam<TConvertCase>
{
};

TEST_P(MeasConvert, TypesTheValueInTheLocale)
{
    const TConvertCase& c = GetParam();
    EXPECT_EQ(sMeasConvertF(c.sPayload, xGerman), c.sGerman) << c.sPayload.toStdString();
    EXPECT_EQ(sMeasConvertF(c.sPayload, xEnglish), c.sEnglish) << c.sPayload.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Readings, MeasConvert,
    ::testing::Values(
        TConvertCase{u"0.12"_s, u"0,12"_s, u"0.12"_s}, TConvertCase{u"12.500"_s, u"12,5"_s, u"12.5"_s},
        TConvertCase{u"1,234.5"_s, u"1234,5"_s, u"1234.5"_s}, TConvertCase{u"-3.000"_s, u"-3"_s, u"-3"_s},
        TConvertCase{u"12,345,678"_s, u"12345678"_s, u"12345678"_s}, TConvertCase{u"-1,000"_s, u"-1000"_s, u"-1000"_s},
        TConvertCase{u"+7"_s, u"7"_s, u"7"_s}, TConvertCase{u"0"_s, u"0"_s, u"0"_s},
        TConvertCase{u"-0.000"_s, u"0"_s, u"0"_s}, TConvertCase{u"100"_s, u"100"_s, u"100"_s},
        // scientific only below 1E-5 and from 1E15 on
        TConvertCase{u"0.00001"_s, u"0,00001"_s, u"0.00001"_s}, TConvertCase{u"0.000001"_s, u"1E-6"_s, u"1E-6"_s},
        TConvertCase{u"-0.0000015"_s, u"-1,5E-6"_s, u"-1.5E-6"_s},
        TConvertCase{u"999999999999999"_s, u"999999999999999"_s, u"999999999999999"_s},
        TConvertCase{u"1e15"_s, u"1E15"_s, u"1E15"_s}, TConvertCase{u"1.5e20"_s, u"1,5E20"_s, u"1.5E20"_s},
        // 15 significant digits, rounded
        TConvertCase{u"0.1234567890123456"_s, u"0,123456789012346"_s, u"0.123456789012346"_s},
        // blanks and control characters at the ends are trimmed
        TConvertCase{u" 12.5\r\n"_s, u"12,5"_s, u"12.5"_s}));

TEST(MeasConvertRefused, CommaThatIsNoThousandsSeparatorOrNoNumber)
{
    // A decimal comma read as a thousands separator would type a value 10 to 1000 times too
    // large; these must be refused, not typed.
    for (const QString& s :
         {u"1,5"_s, u"12,34"_s, u"1234,567"_s, u"1,2345"_s, u",123"_s, u"1,"_s, u"1.234,5"_s, u"1,234.5,6"_s,
          u"1e1,000"_s, u"abc"_s, u""_s, u"12.5kg"_s, u"1..2"_s, u"nan"_s, u"inf"_s, u"1e999"_s}) {
        EXPECT_THROW(sMeasConvertF(s, xGerman), EConvertError) << s.toStdString();
        EXPECT_THROW(MeasTypingF(s, true, false, xGerman), EConvertError) << s.toStdString();
    }
}

TEST(MeasConvertRefused, MessageNamesTheReasonAndTheVisiblePayload)
{
    try {
        sMeasConvertF(u"1,5"_s, xGerman);
        FAIL() << "1,5 was converted";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), u"Messwert nicht getippt, Komma ist kein Tausendertrenner: 1,5"_s);
    }
    try {
        sMeasConvertF(u"abc"_s, xGerman);
        FAIL() << "abc was converted";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), u"Messwert nicht getippt, keine Zahl: abc"_s);
    }
}

TEST(ThousandsGrouping, OnlyGroupsOfThreeDigitsInTheIntegerPart)
{
    struct TCase
    {
        QString s;
        bool fOk;
    };
    for (const TCase& c :
         {TCase{u"12.5"_s, true}, TCase{u"1,234"_s, true}, TCase{u"-1,234,567.25"_s, true}, TCase{u"999,999e3"_s, true},
          TCase{u"1,5"_s, false}, TCase{u"1,23"_s, false}, TCase{u"1,2345"_s, false}, TCase{u"1234,567"_s, false},
          TCase{u"0.1,234"_s, false}, TCase{u",234"_s, false}, TCase{u"1,,234"_s, false}, TCase{u"1,234,"_s, false}})
        EXPECT_EQ(fThousandsGroupingOkF(c.s), c.fOk) << c.s.toStdString();
}

struct TTypingCase
{
    QString sPayload;
    bool fConvert;
    bool fAddCr;
    QString sType; // empty: refused
    QString sStatus;
};

class MeasTyping : public ::testing::TestWithParam<TTypingCase>
{
};

TEST_P(MeasTyping, TypesOrRefuses)
{
    const TTypingCase& c = GetParam();
    if (c.sType.isEmpty()) {
        EXPECT_THROW(MeasTypingF(c.sPayload, c.fConvert, c.fAddCr, xGerman), EConvertError);
        return;
    }
    const TMeasTyping x = MeasTypingF(c.sPayload, c.fConvert, c.fAddCr, xGerman);
    EXPECT_EQ(x.sType, c.sType);
    EXPECT_EQ(x.sStatus, c.sStatus);
}

INSTANTIATE_TEST_SUITE_P(
    Readings, MeasTyping,
    ::testing::Values(
        // without conversion the reading is typed exactly as it came
        TTypingCase{u"12.500"_s, false, false, u"12.500"_s, u"12.500"_s},
        TTypingCase{u"1,5"_s, false, false, u"1,5"_s, u"1,5"_s},
        TTypingCase{u"abc"_s, false, false, u"abc"_s, u"abc"_s},
        // Enter is the program's own key after the value; the status line shows the value
        TTypingCase{u"12.500"_s, false, true, u"12.500\r"_s, u"12.500"_s},
        TTypingCase{u"0.12"_s, true, true, u"0,12\r"_s, u"0,12"_s},
        // control characters from the network never become keys, converted or not
        TTypingCase{u"12\t5"_s, false, false, {}, {}}, TTypingCase{u"12\t5"_s, true, false, {}, {}},
        TTypingCase{u"12.5\r"_s, false, false, {}, {}}, TTypingCase{u"12.5\n"_s, false, true, {}, {}},
        TTypingCase{u"\x1b"_s, false, false, {}, {}}, TTypingCase{u"12\x7f"_s, false, false, {}, {}},
        TTypingCase{u"1\x08"_s + u"2"_s, true, false, {}, {}},
        // with conversion the ends are trimmed before the number is read, so nothing of them is typed
        TTypingCase{u"12.5\r"_s, true, false, u"12,5"_s, u"12,5"_s}));

TEST(MeasTypingRefused, ControlCharacterMessageShowsItVisibly)
{
    try {
        MeasTypingF(u"12\t5"_s, false, false, xGerman);
        FAIL() << "a tab was typed";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), u"Messwert nicht getippt, enthält Steuerzeichen: 12<09>5"_s);
    }
}

TEST(MeasVisible, LongPayloadIsCut)
{
    EXPECT_EQ(sMeasVisibleF(QString(100, u'7')), QString(40, u'7') + u"…"_s);
}

TEST(MacUsable, NoLevelSeparatorWildcardOrControlCharacter)
{
    for (const QString& s : {u""_s, u"AB:CD:EF:01:02:03"_s, u"ab-cd"_s, u"Messplatz 3"_s, u"Ä1"_s})
        EXPECT_TRUE(fMacUsableF(s)) << s.toStdString();
    for (const QString& s :
         {u"+"_s, u"#"_s, u"AB/CD"_s, u"AB+"_s, u"#AB"_s, u"AB\tCD"_s, u"AB\nCD"_s, u"AB\x7f"_s, QString(1, QChar(0))})
        EXPECT_FALSE(fMacUsableF(s)) << s.toStdString();
}

TEST(MacFromTopic, SecondSegmentWhenTheFirstMatches)
{
    struct TCase
    {
        QString sTopic;
        QString sFirst;
        std::optional<QString> Mac;
    };
    for (const TCase& c : {
             TCase{u"velm/AB:CD:EF:01:02:03/digimatic/value"_s, u"velm"_s, u"AB:CD:EF:01:02:03"_s},
             TCase{u"VELM/AB:CD:EF:01:02:03/digimatic/value"_s, u"velm"_s, u"AB:CD:EF:01:02:03"_s},
             TCase{u"velm/AB:CD:EF:01:02:03/digimatic/value"_s, u"VeLm"_s, u"AB:CD:EF:01:02:03"_s},
             TCase{u"velm/x"_s, u"velm"_s, u"x"_s},
             TCase{u"other/x/y"_s, u"velm"_s, std::nullopt},
             TCase{u"velmx/x/y"_s, u"velm"_s, std::nullopt},
             // no second segment: nothing to learn, and no reconnect for it
             TCase{u"velm"_s, u"velm"_s, std::nullopt},
             TCase{u"velm/"_s, u"velm"_s, std::nullopt},
             // a wildcard or a control character from the network is never learned
             TCase{u"velm/+/digimatic/value"_s, u"velm"_s, std::nullopt},
             TCase{u"velm/#"_s, u"velm"_s, std::nullopt},
             TCase{u"velm/AB\tCD/digimatic/value"_s, u"velm"_s, std::nullopt},
         }) {
        EXPECT_EQ(MacFromTopicF(c.sTopic, c.sFirst), c.Mac) << c.sTopic.toStdString();
    }
}

} // namespace
