// libFuzzer target for the number conversion dStrToFloatF, which reads measurement payloads
// and INI values. Input: the text in UTF-8 (so that characters beyond U+00FF, other digits and
// separators among them, reach the conversion; a broken sequence becomes U+FFFD).
//
// Besides the sanitizers it checks:
// - a failure is an EConvertError and nothing else;
// - the C library agrees: the text with the thousand separators taken out and the blanks
//   around it cut off, if it is made of ASCII digits, signs, points and exponent letters only,
//   is converted by strtod in the "C" locale to the very same value (sign of zero included);
//   anything else, and a value strtod finds out of range, is refused;
// - a converted number is finite, and blanks around the text do not change it;
// - the number formatted with 17 significant digits, by the program's own format routine
//   (%.17e) and by Qt's ('g', 17), converts back to the same value.

#include "Vx/core/VxConsole.h"

#include <QLocale>
#include <QString>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <optional>
#include <string>

using namespace Qt::Literals::StringLiterals;

namespace {

void CheckP(bool fCond)
{
    if (!fCond)
        std::abort();
}

std::optional<double> dConvertF(const QString& s)
{
    try {
        return dStrToFloatF(s);
    } catch (const EConvertError&) {
        return std::nullopt;
    }
    // Any other exception escapes and ends the run as a finding.
}

struct TReference
{
    bool fAccepted = false;
    // strtod found the value out of range: refusing is as right as accepting.
    bool fOutOfRange = false;
    double d = 0;
};

// strtod in the "C" locale on the text as the program reads it: "," taken out, the blanks
// around it cut off, only the characters of a decimal number in "C" notation.
TReference ReferenceF(const QString& sText)
{
    QString s = sText;
    s.remove(xFixedFormatSettings.cThousandSeparator);
    while (s.startsWith(u' '))
        s.remove(0, 1);
    while (s.endsWith(u' '))
        s.chop(1);
    std::string sAscii;
    for (const QChar c : s) {
        const char16_t w = c.unicode();
        const bool fNumberChar = (w >= u'0' && w <= u'9') || w == u'+' || w == u'-' || w == u'e' || w == u'E' ||
                                 c == xFixedFormatSettings.cDecimalSeparator;
        if (!fNumberChar)
            return {};
        sAscii += c == xFixedFormatSettings.cDecimalSeparator ? '.' : char(w);
    }
    if (sAscii.empty())
        return {};
    static const locale_t xC = ::newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    CheckP(xC != locale_t(nullptr));
    char* pEnd = nullptr;
    errno = 0;
    const double d = ::strtod_l(sAscii.c_str(), &pEnd, xC);
    if (pEnd != sAscii.c_str() + sAscii.size())
        return {};
    return TReference{true, errno == ERANGE, d};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t iSize)
{
    const QString sText = QString::fromUtf8(reinterpret_cast<const char*>(pData), static_cast<qsizetype>(iSize));
    const std::optional<double> d = dConvertF(sText);
    const TReference xRef = ReferenceF(sText);
    if (!d) {
        CheckP(!xRef.fAccepted || xRef.fOutOfRange || !std::isfinite(xRef.d));
        return 0;
    }
    CheckP(xRef.fAccepted);
    CheckP(std::memcmp(&*d, &xRef.d, sizeof(double)) == 0);
    CheckP(std::isfinite(*d));
    const std::optional<double> dPadded = dConvertF(u"  "_s + sText + u" "_s);
    CheckP(dPadded && *dPadded == *d);

    const QString sOwn = sFormatF(u"%.17e"_s, {*d}, QLocale::c());
    const std::optional<double> dOwn = dConvertF(sOwn);
    CheckP(dOwn && *dOwn == *d);
    const std::optional<double> dQt = dConvertF(QString::number(*d, 'g', 17));
    CheckP(dQt && *dQt == *d);
    return 0;
}
