// The format routine: conversions, width, precision and argument index; patterns that do not
// fit their arguments; the user's locale for the decimal and thousands separators.

#include "tests/support/LocaleGuard.h"
#include "Vx/core/VxConsole.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

struct TFormatCase
{
    QString sPattern;
    QVariantList Args;
    QString sExpected;
};

TEST(FormatTest, ConvertsEachTypeWithWidthPrecisionAndIndex)
{
    const double dNan = std::numeric_limits<double>::quiet_NaN();
    const double dInf = std::numeric_limits<double>::infinity();
    const TFormatCase aCases[] = {
        {u"plain text"_s, {}, u"plain text"_s},
        {u"%s|%d"_s, {u"ab"_s, 12}, u"ab|12"_s},
        {u"100%%"_s, {}, u"100%"_s},
        {u"%d"_s, {-7}, u"-7"_s},
        {u"%5d|"_s, {42}, u"   42|"_s},
        {u"%-5d|"_s, {42}, u"42   |"_s},
        {u"%.4d"_s, {-12}, u"-0012"_s},
        {u"%d"_s, {qlonglong(-9000000000)}, u"-9000000000"_s},
        {u"%d"_s, {std::numeric_limits<qulonglong>::max()}, u"18446744073709551615"_s},
        {u"%D items"_s, {qsizetype(3)}, u"3 items"_s},
        {u"%u"_s, {-1}, u"4294967295"_s},
        {u"%u"_s, {qlonglong(-1)}, u"18446744073709551615"_s},
        {u"%x"_s, {255}, u"FF"_s},
        {u"%.4x"_s, {255}, u"00FF"_s},
        {u"%x"_s, {-1}, u"FFFFFFFF"_s},
        {u"%x"_s, {qlonglong(-1)}, u"FFFFFFFFFFFFFFFF"_s},
        {u"%s"_s, {QChar(u'x')}, u"x"_s},
        {u"%s"_s, {QByteArray("b\xc3\xa4r")}, u"bär"_s},
        {u"%.2s|%-4s|%4s"_s, {u"abcdef"_s, u"ab"_s, u"ab"_s}, u"ab|ab  |  ab"_s},
        {u"%*d"_s, {5, 42}, u"   42"_s},
        {u"%-*d|"_s, {4, 7}, u"7   |"_s},
        {u"%.*f"_s, {1, 2.26}, u"2.3"_s},
        {u"%1:s %0:s"_s, {u"a"_s, u"b"_s}, u"b a"_s},
        {u"%1:s %s"_s, {u"a"_s, u"b"_s, u"c"_s}, u"b c"_s},
        {u"%d"_s, {1, 2}, u"1"_s},
        {u"%f"_s, {2.5}, u"2.50"_s},
        {u"%.2f"_s, {3.14159}, u"3.14"_s},
        {u"%.0f"_s, {2.4}, u"2"_s},
        {u"%.2f"_s, {-0.001}, u"0.00"_s},
        {u"%8.3f|"_s, {3.14159}, u"   3.142|"_s},
        {u"%f"_s, {1.5f}, u"1.50"_s},
        {u"%e"_s, {1234.5}, u"1.23450000000000E+003"_s},
        {u"%.3e"_s, {-0.00012345}, u"-1.23E-004"_s},
        {u"%g"_s, {0.5}, u"0.5"_s},
        {u"%g"_s, {1234567.0}, u"1234567"_s},
        {u"%g"_s, {0.0001}, u"0.0001"_s},
        {u"%g"_s, {0.00001}, u"1E-5"_s},
        {u"%g"_s, {1e20}, u"1E20"_s},
        {u"%.3g"_s, {-1234.5}, u"-1.23E3"_s},
        {u"%g"_s, {0.0}, u"0"_s},
        {u"%n"_s, {1234567.891}, u"1,234,567.89"_s},
        {u"%.0n"_s, {-999.0}, u"-999"_s},
        {u"%f|%e|%g"_s, {dNan, dInf, -dInf}, u"NAN|INF|-INF"_s},
        {u"%p"_s, {QVariant::fromValue(reinterpret_cast<void*>(0x1234))}, u"0000000000001234"_s},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.sPattern.toStdString());
        EXPECT_EQ(sFormatF(c.sPattern, c.Args, QLocale::c()), c.sExpected);
    }
}

TEST(FormatTest, PatternThatDoesNotFitRaisesConvertError)
{
    const TFormatCase aCases[] = {
        {u"%d"_s, {u"x"_s}, u"Format '%d' invalid or incompatible with argument"_s},
        {u"%d"_s, {true}, u"Format '%d' invalid or incompatible with argument"_s},
        {u"%d"_s, {1.0}, u"Format '%d' invalid or incompatible with argument"_s},
        {u"%.1f"_s, {1}, u"Format '%.1f' invalid or incompatible with argument"_s},
        {u"%s"_s, {5}, u"Format '%s' invalid or incompatible with argument"_s},
        {u"%s"_s, {QVariant()}, u"Format '%s' invalid or incompatible with argument"_s},
        {u"%q"_s, {1}, u"Format '%q' invalid or incompatible with argument"_s},
        {u"abc%"_s, {}, u"Format '%' invalid or incompatible with argument"_s},
        {u"%-5"_s, {1}, u"Format '%-5' invalid or incompatible with argument"_s},
        {u"%*d"_s, {u"x"_s, 1}, u"Format '%*' invalid or incompatible with argument"_s},
        {u"%99999999999d"_s, {1}, u"Format '%9999999' invalid or incompatible with argument"_s},
        {u"%d %d"_s, {1}, u"No argument for format '%d'"_s},
        {u"%2:d"_s, {1, 2}, u"No argument for format '%2:d'"_s},
        {u"%*d"_s, {}, u"No argument for format '%*'"_s},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.sPattern.toStdString());
        try {
            (void)sFormatF(c.sPattern, c.Args, QLocale::c());
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), c.sExpected);
        }
    }
}

TEST(FormatTest, SafeFormatReturnsThePatternWithTheErrorInsteadOfRaising)
{
    EXPECT_EQ(sFmtF(u"%s has %d items"_s, {u"list"_s, 3}), u"list has 3 items"_s);
    EXPECT_EQ(sFmtF(u"%s has %d items"_s, {u"list"_s}), u"%s has %d items (No argument for format '%d')"_s);
    EXPECT_EQ(sFmtF(u"%d"_s, {u"x"_s}), u"%d (Format '%d' invalid or incompatible with argument)"_s);
}

TEST(FormatTest, ExceptionMessagesUseTheSafeFormat)
{
    EXPECT_EQ(EOwnGeneral::CreateFmt(u"No parent control [%s]"_s, {u"edHost"_s}).Message(),
              u"No parent control [edHost]"_s);
    const EOwnNonFatal e = EOwnNonFatal::CreateFmt(u"No parent control [%s]"_s, {});
    EXPECT_EQ(e.Message(), u"No parent control [%s] (No argument for format '%s')"_s);
    EXPECT_EQ(EOwnUnexpected::Create(u"100% sure"_s).Message(), u"100% sure"_s);
}

TEST(FormatTest, FollowsTheUsersLocaleAndRestoresIt)
{
    const QLocale xBefore;
    {
        TLocaleGuard xGuard(xGermanLocaleF());
        EXPECT_EQ(sFmtF(u"%.2f"_s, {1234.5}), u"1234,50"_s);
        EXPECT_EQ(sFmtF(u"%n"_s, {1234567.891}), u"1.234.567,89"_s);
        EXPECT_EQ(sFmtF(u"%g|%d"_s, {0.25, 1234}), u"0,25|1234"_s);
        EXPECT_EQ(sFmtF(u"%.3e"_s, {1234.5}), u"1,23E+003"_s);
        EXPECT_EQ(sFmtF(u"%m"_s, {1234.5}), u"1.234,50\u00A0€"_s);
    }
    EXPECT_EQ(QLocale(), xBefore);
    {
        TLocaleGuard xGuard(QLocale(QLocale::English, QLocale::UnitedStates));
        EXPECT_EQ(sFmtF(u"%n"_s, {1234567.891}), u"1,234,567.89"_s);
    }
}

} // namespace
