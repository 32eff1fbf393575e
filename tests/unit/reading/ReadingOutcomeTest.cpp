// What a fresh reading types under the options: by default only a number of at most 32
// characters (sign, digits, one decimal separator, exponent), converted where asked; text only
// where allowed; never a control character; and the key after the value.

#include "Vx/mqtt/ReadingOutcome.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QLocale xGerman(QLocale::German, QLocale::Germany);

struct TDecideCase
{
    const char* sName;
    QString sPayload;
    bool fConvert;
    bool fText;
    TKeyAfter eKeyAfter;
    QString sKeys;   // typed keys; empty: refused
    QString sReason; // the beginning of the reason when refused
};

void PrintTo(const TDecideCase& c, std::ostream* os)
{
    *os << c.sName;
}

class ReadingDecide : public ::testing::TestWithParam<TDecideCase>
{
};

TEST_P(ReadingDecide, TypesOrRefuses)
{
    const TDecideCase& c = GetParam();
    TReadingOutcome x;
    x.sPayload = c.sPayload;
    ReadingDecideP(x, TReadingRules{c.fConvert, c.fText, c.eKeyAfter, xGerman});
    if (c.sKeys.isEmpty()) {
        EXPECT_EQ(x.eFate, TReadingFate::Refused);
        EXPECT_TRUE(x.sReason.startsWith(c.sReason)) << x.sReason.toStdString();
        EXPECT_TRUE(x.sTyped.isEmpty());
        EXPECT_TRUE(x.sFateTextF().startsWith(u"abgewiesen: "_s + c.sReason)) << x.sFateTextF().toStdString();
    } else {
        EXPECT_EQ(x.eFate, TReadingFate::Typed) << x.sReason.toStdString();
        EXPECT_EQ(x.sKeysF(), c.sKeys);
        EXPECT_EQ(x.sFateTextF(), u"getippt"_s);
    }
}

const QString sNoNumber = u"Messwert nicht getippt, keine Zahl: "_s;
const QString sTooLong = u"Messwert nicht getippt, länger als 32 Zeichen: "_s;
const QString sControl = u"Messwert nicht getippt, enthält Steuerzeichen: "_s;
constexpr TKeyAfter None = TKeyAfter::None;

INSTANTIATE_TEST_SUITE_P(
    Readings, ReadingDecide,
    ::testing::Values(
        // numbers as they came, blanks around them trimmed
        TDecideCase{"negative", u"-0.5"_s, false, false, None, u"-0.5"_s, {}},
        TDecideCase{"plus sign", u"+12.5"_s, false, false, None, u"+12.5"_s, {}},
        TDecideCase{"exponent", u"1e-3"_s, false, false, None, u"1e-3"_s, {}},
        TDecideCase{"decimal comma", u"1,5"_s, false, false, None, u"1,5"_s, {}},
        TDecideCase{"blanks", u"  12.5 "_s, false, false, None, u"12.5"_s, {}},
        TDecideCase{"no leading digit", u".5"_s, false, false, None, u".5"_s, {}},
        TDecideCase{"32 digits", QString(32, u'7'), false, false, None, QString(32, u'7'), {}},
        // converted to the locale
        TDecideCase{"negative converted", u"-0.5"_s, true, false, None, u"-0,5"_s, {}},
        TDecideCase{"plus converted", u"+12.5"_s, true, false, None, u"12,5"_s, {}},
        TDecideCase{"exponent converted", u"1e-3"_s, true, false, None, u"0,001"_s, {}},
        TDecideCase{"thousands converted", u"1,234.5"_s, true, false, None, u"1234,5"_s, {}},
        TDecideCase{"control ends trimmed when converted", u"12.5\r\n"_s, true, false, None, u"12,5"_s, {}},
        // the key after the value
        TDecideCase{"Enter", u"3"_s, false, false, TKeyAfter::Enter, u"3\r"_s, {}},
        TDecideCase{"Tab", u"3"_s, false, false, TKeyAfter::Tab, u"3\t"_s, {}},
        // refused by default
        TDecideCase{"formula", u"=1+1"_s, false, false, None, {}, sNoNumber + u"=1+1"_s},
        TDecideCase{"word", u"hello"_s, false, false, None, {}, sNoNumber + u"hello"_s},
        TDecideCase{"words", u"hello world"_s, true, false, None, {}, sNoNumber},
        TDecideCase{"two separators", u"1.2.3"_s, false, false, None, {}, sNoNumber},
        TDecideCase{"grouped, not converted", u"1,234.5"_s, false, false, None, {}, sNoNumber},
        TDecideCase{"unit", u"12.5mm"_s, false, false, None, {}, sNoNumber},
        TDecideCase{"sign alone", u"-"_s, false, false, None, {}, sNoNumber},
        TDecideCase{"empty", u""_s, false, false, None, {}, sNoNumber},
        TDecideCase{"digits of another script", u"١٢"_s, false, false, None, {}, sNoNumber},
        TDecideCase{"3000 digits", QString(3000, u'9'), false, false, None, {}, sTooLong},
        TDecideCase{"33 digits", QString(33, u'1'), true, false, None, {}, sTooLong},
        TDecideCase{"tab inside", u"1\t5"_s, false, false, None, {}, sControl},
        TDecideCase{"line break at the end, as it came", u"12.5\n"_s, false, false, None, {}, sControl},
        TDecideCase{"comma no grouping, converted",
                    u"12,34"_s,
                    true,
                    false,
                    None,
                    {},
                    u"Messwert nicht getippt, Komma ist kein Tausendertrenner"_s},
        // text readings where allowed: still short, still no control character
        TDecideCase{"text allowed", u"hello world"_s, false, true, TKeyAfter::Tab, u"hello world\t"_s, {}},
        TDecideCase{"formula as text", u"=1+1"_s, false, true, None, u"=1+1"_s, {}},
        TDecideCase{"number still converted", u"0.12"_s, true, true, None, u"0,12"_s, {}},
        TDecideCase{"text not converted", u"OK 0.12"_s, true, true, None, u"OK 0.12"_s, {}},
        TDecideCase{"long text", QString(33, u'x'), false, true, None, {}, sTooLong},
        TDecideCase{"empty text", u"  "_s, false, true, None, {}, sNoNumber},
        TDecideCase{"escape in text", u"a\x1b"_s, false, true, None, {}, sControl}),
    [](const ::testing::TestParamInfo<TDecideCase>& i) {
        std::string s = i.param.sName;
        for (char& c : s)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return s;
    });

TEST(KeyAfterName, RoundTripsAndRejectsUnknownNames)
{
    for (const TKeyAfter e : {TKeyAfter::None, TKeyAfter::Enter, TKeyAfter::Tab})
        EXPECT_EQ(KeyAfterFromNameF(sKeyAfterNameF(e)), e);
    EXPECT_EQ(KeyAfterFromNameF(u"tab"_s), TKeyAfter::Tab);
    EXPECT_EQ(KeyAfterFromNameF(u"Escape"_s), std::nullopt);
    EXPECT_EQ(KeyAfterFromNameF(QString()), std::nullopt);
}

} // namespace
