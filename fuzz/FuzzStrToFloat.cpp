// libFuzzer target for the number conversion dStrToFloatF, which reads measurement payloads
// and INI values. Input: the text, one character per byte.
//
// Besides the sanitizers it checks:
// - a failure is an EConvertError and nothing else;
// - a converted number is finite, and blanks around the text do not change it;
// - the number formatted with 17 significant digits, by the program's own format routine
//   (%.17e) and by Qt's ('g', 17), converts back to the same value.

#include "Vx/core/VxConsole.h"

#include <QLocale>
#include <QString>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t iSize)
{
    const QString sText = QString::fromLatin1(reinterpret_cast<const char*>(pData), static_cast<qsizetype>(iSize));
    const std::optional<double> d = dConvertF(sText);
    if (!d)
        return 0;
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
