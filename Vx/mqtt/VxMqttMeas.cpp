#include "Vx/mqtt/VxMqttMeas.h"

#include "Vx/core/VxConsole.h"
#include "Vx/mqtt/VxMqttHelper.h"
#include "platform/SysUtils.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

bool fAllDigitsF(QStringView s)
{
    for (const QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

QString sTrimEndsF(const QString& s, bool fControl)
{
    const auto fCutF = [fControl](QChar c) {
        return c == u' ' || (fControl && (c.unicode() < 32 || c.unicode() == 127));
    };
    qsizetype iStart = 0;
    qsizetype iEnd = s.size();
    while (iStart < iEnd && fCutF(s.at(iStart)))
        ++iStart;
    while (iEnd > iStart && fCutF(s.at(iEnd - 1)))
        --iEnd;
    return s.mid(iStart, iEnd - iStart);
}

bool fHasControlCharF(const QString& s)
{
    for (const QChar c : s)
        if (c.unicode() < 32 || c.unicode() == 127)
            return true;
    return false;
}

bool fMacUsableF(const QString& sMac)
{
    return !fHasControlCharF(sMac) && !sMac.contains(u'/') && !sMac.contains(u'+') && !sMac.contains(u'#');
}

bool fThousandsGroupingOkF(const QString& s)
{
    if (!s.contains(u','))
        return true;
    QStringView sRest(s);
    while (!sRest.isEmpty() && sRest.front().isSpace())
        sRest = sRest.mid(1);
    if (!sRest.isEmpty() && (sRest.front() == u'+' || sRest.front() == u'-'))
        sRest = sRest.mid(1);
    qsizetype iEnd = 0;
    while (iEnd < sRest.size() && sRest.at(iEnd) != u'.' && sRest.at(iEnd) != u'e' && sRest.at(iEnd) != u'E')
        ++iEnd;
    if (sRest.mid(iEnd).contains(u','))
        return false;
    const QList<QStringView> Groups = sRest.left(iEnd).trimmed().split(u',');
    if (Groups.front().isEmpty() || Groups.front().size() > 3 || !fAllDigitsF(Groups.front()))
        return false;
    for (qsizetype i = 1; i < Groups.size(); ++i)
        if (Groups.at(i).size() != 3 || !fAllDigitsF(Groups.at(i)))
            return false;
    return true;
}

QString sFloatGeneralF(double d, const QLocale& xLocale)
{
    if (std::isnan(d) || std::isinf(d))
        throw EConvertError(u"Kein endlicher Zahlenwert"_s);
    if (d == 0.0)
        return u"0"_s;
    // 15 significant digits, then the exponent: "-1.23450000000000e+01".
    const QString sSci = QString::number(std::fabs(d), 'e', 14);
    const qsizetype iE = sSci.indexOf(u'e');
    QString sDigits = sSci.left(iE);
    sDigits.remove(u'.');
    const int iExp = sSci.mid(iE + 1).toInt();
    while (sDigits.size() > 1 && sDigits.endsWith(u'0'))
        sDigits.chop(1);
    const QString sSep = xLocale.decimalPoint();
    QString sOut = d < 0 ? u"-"_s : QString();
    if (iExp < -5 || iExp >= 15) {
        sOut += sDigits.front();
        if (sDigits.size() > 1)
            sOut += sSep + sDigits.mid(1);
        sOut += u'E' + QString::number(iExp);
    } else if (iExp >= 0) {
        const qsizetype iIntLen = iExp + 1;
        if (sDigits.size() <= iIntLen)
            sOut += sDigits + QString(iIntLen - sDigits.size(), u'0');
        else
            sOut += sDigits.left(iIntLen) + sSep + sDigits.mid(iIntLen);
    } else {
        sOut += u"0"_s + sSep + QString(-iExp - 1, u'0') + sDigits;
    }
    return sOut;
}

QString sMeasVisibleF(const QString& sPayload)
{
    QString sOut;
    for (const QChar c : sPayload) {
        if (sOut.size() >= 40) {
            sOut += u"…"_s;
            break;
        }
        if (c.unicode() < 32 || c.unicode() == 127)
            sOut += u'<' + QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0') + u'>';
        else
            sOut += c;
    }
    return sOut;
}

QString sMeasConvertF(const QString& sPayload, const QLocale& xLocale)
{
    const QString sText = sTrimEndsF(sPayload, true);
    if (!fThousandsGroupingOkF(sText))
        throw EConvertError(u"Messwert nicht getippt, Komma ist kein Tausendertrenner: "_s + sMeasVisibleF(sPayload));
    double d = 0;
    try {
        d = dStrToFloatF(sText);
    } catch (const EConvertError&) {
        throw EConvertError(u"Messwert nicht getippt, keine Zahl: "_s + sMeasVisibleF(sPayload));
    }
    return sFloatGeneralF(d, xLocale);
}

TMeasTyping MeasTypingF(const QString& sPayload, bool fConvert, bool fAddCr, const QLocale& xLocale)
{
    // Trimming may remove control characters at the ends only where the value is converted;
    // typed as it came, every one of them would be a key press.
    const QString sCheck = fConvert ? sTrimEndsF(sPayload, true) : sPayload;
    if (fHasControlCharF(sCheck))
        throw EConvertError(u"Messwert nicht getippt, enthält Steuerzeichen: "_s + sMeasVisibleF(sPayload));
    TMeasTyping xOut;
    xOut.sStatus = fConvert ? sMeasConvertF(sPayload, xLocale) : sPayload;
    xOut.sType = fAddCr ? xOut.sStatus + u'\r' : xOut.sStatus;
    return xOut;
}

std::optional<QString> MacFromTopicF(const QString& sTopic, const QString& sFirst)
{
    const TVxMqttTopic xTopic(sTopic);
    if (!xTopic.fTopicCheckF(0, sFirst))
        return std::nullopt;
    const QString sMac = xTopic.GetToken(1);
    // The segment as it came: the token reader passes over some characters.
    if (sMac.isEmpty() || !fMacUsableF(sMac) || !fMacUsableF(sTopic.section(u'/', 1, 1)))
        return std::nullopt;
    return sMac;
}
