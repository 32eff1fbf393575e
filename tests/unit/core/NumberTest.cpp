// Measurement numbers are read with "." as the decimal point and "," as the thousands
// separator, whatever the user's locale says.

#include "tests/support/LocaleGuard.h"
#include "Vx/core/VxConsole.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

struct TNumberCase
{
    QString sText;
    double dExpected;
};

const TNumberCase aNumbers[] = {
    {u"1,234.5"_s, 1234.5}, {u"0.12"_s, 0.12},     {u"1.234,5"_s, 1.2345}, {u"-3"_s, -3.0},
    {u"+2.5e3"_s, 2500.0},  {u"1E-2"_s, 0.01},     {u" 7 "_s, 7.0},        {u".5"_s, 0.5},
    {u"1."_s, 1.0},         {u"-0,000.5"_s, -0.5}, {u"12,"_s, 12.0},       {u"00042"_s, 42.0},
};

const QString aNotNumbers[] = {
    u"12a"_s,  QString(), u" "_s,   u","_s,     u"-"_s,    u"."_s,   u"1.2.3"_s, u"e5"_s,  u"1e"_s,    u"1e+"_s,
    u"0x10"_s, u"inf"_s,  u"nan"_s, u"1e999"_s, u"12\t"_s, u"1 2"_s, u"１２"_s,  u"--1"_s, u"1_000"_s, u"12\n"_s,
};

// The same answers under a neutral and a German default locale.
const QLocale aLocales[] = {QLocale::c(), xGermanLocaleF()};

TEST(NumberTest, ReadsNumbersWithTheFixedSeparators)
{
    for (const QLocale& xLocale : aLocales) {
        TLocaleGuard xGuard(xLocale);
        for (const auto& c : aNumbers)
            EXPECT_DOUBLE_EQ(dStrToFloatF(c.sText), c.dExpected)
                << c.sText.toStdString() << " in " << xLocale.name().toStdString();
    }
}

TEST(NumberTest, RejectsTextThatIsNoNumber)
{
    for (const QLocale& xLocale : aLocales) {
        TLocaleGuard xGuard(xLocale);
        for (const QString& s : aNotNumbers) {
            try {
                const double d = dStrToFloatF(s);
                ADD_FAILURE() << "'" << s.toStdString() << "' gave " << d;
            } catch (const EConvertError& e) {
                EXPECT_EQ(e.Message(), u"'"_s + s + u"' is not a valid floating point value"_s);
            }
        }
    }
}

TEST(NumberTest, FixedSettingsAreThePointAndTheComma)
{
    EXPECT_EQ(xFixedFormatSettings.cDecimalSeparator, u'.');
    EXPECT_EQ(xFixedFormatSettings.cThousandSeparator, u',');
}

} // namespace
