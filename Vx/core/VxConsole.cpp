#include "Vx/core/VxConsole.h"

#include <QMetaObject>
#include <QMetaType>
#include <QObject>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

using namespace Qt::Literals::StringLiterals;

const TFormatSettings xFixedFormatSettings{u'.', u','};

const QString sUnexpectedStateText = u"Unerwarteter Programmzustand"_s;

EOwnGeneral::EOwnGeneral(const QString& sMsg, const QVariantList& Args) : Exception(sFmtF(sMsg, Args)) {}

// =============================================================================================
// Format

namespace {

[[noreturn]] void InvalidFormatP(const QString& sSpec)
{
    throw EConvertError(u"Format '"_s + sSpec + u"' invalid or incompatible with argument"_s);
}

[[noreturn]] void ArgumentMissingP(const QString& sSpec)
{
    throw EConvertError(u"No argument for format '"_s + sSpec + u"'"_s);
}

// An integer argument of the format routine: types up to 32 bits widen to 32 bits, so %u and
// %x show a negative value as the two's complement of its own width, 32 or 64 bits.
struct TIntArg
{
    bool fNeg = false;
    quint64 uMagnitude = 0;
    quint64 uBits = 0;
};

bool fIntArgF(const QVariant& v, TIntArg& x)
{
    auto Signed32 = [&x](qint64 i) {
        x.fNeg = i < 0;
        x.uMagnitude = x.fNeg ? quint64(-i) : quint64(i);
        x.uBits = quint64(quint32(qint32(i)));
    };
    auto Signed64 = [&x](qint64 i) {
        x.fNeg = i < 0;
        x.uMagnitude = x.fNeg ? quint64(0) - quint64(i) : quint64(i);
        x.uBits = quint64(i);
    };
    auto Unsigned = [&x](quint64 u) {
        x.fNeg = false;
        x.uMagnitude = u;
        x.uBits = u;
    };
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
        Signed32(v.toLongLong());
        return true;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
        Unsigned(v.toULongLong());
        return true;
    case QMetaType::LongLong:
    case QMetaType::Long:
        Signed64(v.toLongLong());
        return true;
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        Unsigned(v.toULongLong());
        return true;
    default:
        return false;
    }
}

bool fFloatArgF(const QVariant& v, double& d)
{
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        d = v.toDouble();
        return true;
    default:
        return false;
    }
}

bool fTextArgF(const QVariant& v, QString& s)
{
    switch (v.metaType().id()) {
    case QMetaType::QString:
        s = v.toString();
        return true;
    case QMetaType::QChar:
        s = QString(v.toChar());
        return true;
    case QMetaType::Char:
        s = QString(QChar(char16_t(static_cast<unsigned char>(v.value<char>()))));
        return true;
    case QMetaType::QByteArray:
        s = QString::fromUtf8(v.toByteArray());
        return true;
    default:
        return false;
    }
}

QString sDigitsF(quint64 u, int iBase)
{
    return QString::number(u, iBase).toUpper();
}

QString sZeroPadF(const QString& s, int iMin)
{
    return s.size() >= iMin ? s : QString(iMin - s.size(), u'0') + s;
}

// Inserts sGroup every three digits of a run of ASCII digits.
QString sGroupedF(const QString& sDigits, const QString& sGroup)
{
    QString s;
    const qsizetype n = sDigits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            s += sGroup;
        s += sDigits[i];
    }
    return s;
}

std::string sToCharsF(double d, std::chars_format eFormat, int iPrecision)
{
    std::array<char, 512> Buf{};
    auto Res = std::to_chars(Buf.data(), Buf.data() + Buf.size(), d, eFormat, iPrecision);
    return std::string(Buf.data(), Res.ptr);
}

// Decimal digits of |d| rounded to iPrecision significant digits, and the power of ten of the
// first digit.
void SignificantDigitsP(double d, int iPrecision, QString& sDigits, int& iExp10)
{
    const std::string s = sToCharsF(std::fabs(d), std::chars_format::scientific, iPrecision - 1);
    const auto iE = s.find('e');
    sDigits.clear();
    for (std::size_t i = 0; i < iE; ++i)
        if (s[i] != '.')
            sDigits += QChar(char16_t(s[i]));
    iExp10 = std::stoi(s.substr(iE + 1));
}

QString sSpecialFloatF(double d)
{
    if (std::isnan(d))
        return u"NAN"_s;
    return d < 0 ? u"-INF"_s : u"INF"_s;
}

QString sFixedF(double d, int iDecimals, const QString& sPoint, const QString& sGroup)
{
    std::string s = sToCharsF(d, std::chars_format::fixed, iDecimals);
    bool fNeg = false;
    if (!s.empty() && s[0] == '-') {
        fNeg = true;
        s.erase(0, 1);
    }
    if (s.find_first_not_of("0.") == std::string::npos)
        fNeg = false; // no "-0.00"
    const auto iPoint = s.find('.');
    const QString sInt = QString::fromLatin1(s.substr(0, iPoint));
    QString sResult = fNeg ? u"-"_s : QString();
    sResult += sGroup.isEmpty() ? sInt : sGroupedF(sInt, sGroup);
    if (iPoint != std::string::npos)
        sResult += sPoint + QString::fromLatin1(s.substr(iPoint + 1));
    return sResult;
}

QString sExponentF(double d, int iPrecision, const QString& sPoint)
{
    QString sDigits;
    int iExp = 0;
    SignificantDigitsP(d, iPrecision, sDigits, iExp);
    QString s = d < 0 ? u"-"_s : QString();
    s += sDigits.left(1);
    if (sDigits.size() > 1)
        s += sPoint + sDigits.mid(1);
    s += (iExp < 0 ? u"E-"_s : u"E+"_s) + sZeroPadF(QString::number(std::abs(iExp)), 3);
    return s;
}

// The shorter of fixed and scientific notation with at most iPrecision significant digits,
// without trailing zeros.
QString sGeneralF(double d, int iPrecision, const QString& sPoint)
{
    if (d == 0)
        return u"0"_s;
    QString sDigits;
    int iExp = 0;
    SignificantDigitsP(d, iPrecision, sDigits, iExp);
    while (sDigits.size() > 1 && sDigits.endsWith(u'0'))
        sDigits.chop(1);
    QString s = d < 0 ? u"-"_s : QString();
    if (iExp >= -4 && iExp < iPrecision) {
        if (iExp < 0) {
            s += u"0"_s + sPoint + QString(-iExp - 1, u'0') + sDigits;
        } else if (sDigits.size() <= iExp + 1) {
            s += sDigits + QString(iExp + 1 - sDigits.size(), u'0');
        } else {
            s += sDigits.left(iExp + 1) + sPoint + sDigits.mid(iExp + 1);
        }
        return s;
    }
    s += sDigits.left(1);
    if (sDigits.size() > 1)
        s += sPoint + sDigits.mid(1);
    return s + u"E"_s + QString::number(iExp);
}

class TFormatter
{
public:
    TFormatter(const QString& sPattern, const QVariantList& Args, const QLocale& xLocale)
        : sPattern_(sPattern), Args_(Args), xLocale_(xLocale)
    {
    }

    QString sRunF()
    {
        QString sResult;
        const qsizetype n = sPattern_.size();
        while (iPos_ < n) {
            const QChar c = sPattern_[iPos_];
            if (c != u'%') {
                sResult += c;
                ++iPos_;
                continue;
            }
            iSpecStart_ = iPos_;
            iSpecEnd_ = -1;
            ++iPos_;
            if (iPos_ < n && sPattern_[iPos_] == u'%') {
                sResult += u'%';
                ++iPos_;
                continue;
            }
            sResult += sOneSpecF();
        }
        return sResult;
    }

private:
    static constexpr int iNumberLimit = 1000000;

    // The specifier as far as it has been read, for the error messages.
    QString sSpecF() const
    {
        const qsizetype iEnd = iSpecEnd_ >= 0 ? iSpecEnd_ : qMin(iPos_ + 1, sPattern_.size());
        return sPattern_.mid(iSpecStart_, iEnd - iSpecStart_);
    }

    QChar cCurF() const { return iPos_ < sPattern_.size() ? sPattern_[iPos_] : QChar(); }

    const QVariant& xNextArgF()
    {
        if (iArg_ >= Args_.size())
            ArgumentMissingP(sSpecF());
        return Args_[iArg_++];
    }

    // A number, "*" (the next argument, which must be an integer) or nothing (-1).
    int iNumberOrStarF()
    {
        if (cCurF() == u'*') {
            TIntArg x;
            if (!fIntArgF(xNextArgF(), x))
                InvalidFormatP(sSpecF());
            ++iPos_;
            if (x.fNeg)
                return 0;
            if (x.uMagnitude > quint64(iNumberLimit))
                InvalidFormatP(sSpecF());
            return int(x.uMagnitude);
        }
        if (cCurF() < u'0' || cCurF() > u'9')
            return -1;
        int i = 0;
        while (cCurF() >= u'0' && cCurF() <= u'9') {
            i = i * 10 + (cCurF().unicode() - u'0');
            if (i > iNumberLimit)
                InvalidFormatP(sSpecF());
            ++iPos_;
        }
        return i;
    }

    QString sOneSpecF()
    {
        bool fLeft = false;
        int iWidth = iNumberOrStarF();
        if (iWidth >= 0 && cCurF() == u':') {
            iArg_ = iWidth;
            ++iPos_;
            iWidth = -1;
        }
        if (iWidth < 0) {
            if (cCurF() == u'-') {
                fLeft = true;
                ++iPos_;
            }
            iWidth = iNumberOrStarF();
        }
        int iPrec = -1;
        if (cCurF() == u'.') {
            ++iPos_;
            iPrec = qMax(iNumberOrStarF(), 0);
        }
        if (iPos_ >= sPattern_.size())
            InvalidFormatP(sSpecF());
        const char16_t cType = cCurF().toUpper().unicode();
        ++iPos_;
        iSpecEnd_ = iPos_;
        const QString sSpec = sSpecF();
        const QVariant& v = xNextArgF();
        QString s = sConvertF(cType, iPrec, v, sSpec);
        if (iWidth > s.size())
            s = fLeft ? s + QString(iWidth - s.size(), u' ') : QString(iWidth - s.size(), u' ') + s;
        return s;
    }

    QString sConvertF(char16_t cType, int iPrec, const QVariant& v, const QString& sSpec) const
    {
        TIntArg xInt;
        double d = 0;
        QString sText;
        switch (cType) {
        case u'D':
        case u'U':
            if (!fIntArgF(v, xInt))
                InvalidFormatP(sSpec);
            if (cType == u'U' && xInt.fNeg)
                return sZeroPadF(sDigitsF(xInt.uBits, 10), iPrec);
            return (xInt.fNeg ? u"-"_s : QString()) + sZeroPadF(sDigitsF(xInt.uMagnitude, 10), iPrec);
        case u'X':
            if (!fIntArgF(v, xInt))
                InvalidFormatP(sSpec);
            return sZeroPadF(sDigitsF(xInt.uBits, 16), iPrec);
        case u'P':
            if (v.metaType().id() != QMetaType::VoidStar && v.metaType().id() != QMetaType::QObjectStar)
                InvalidFormatP(sSpec);
            return sZeroPadF(sDigitsF(quint64(quintptr(v.metaType().id() == QMetaType::VoidStar
                                                           ? v.value<void*>()
                                                           : static_cast<void*>(v.value<QObject*>()))),
                                      16),
                             int(sizeof(void*) * 2));
        case u'S':
            if (!fTextArgF(v, sText))
                InvalidFormatP(sSpec);
            return iPrec >= 0 && iPrec < sText.size() ? sText.left(iPrec) : sText;
        case u'E':
        case u'F':
        case u'G':
        case u'N':
        case u'M':
            if (!fFloatArgF(v, d))
                InvalidFormatP(sSpec);
            return sFloatF(cType, iPrec, d);
        default:
            InvalidFormatP(sSpec);
        }
    }

    QString sFloatF(char16_t cType, int iPrec, double d) const
    {
        // A precision above 18, or none at all, takes the type's default: a double holds no more
        // digits than that, further ones would only show noise.
        const bool fDefault = iPrec < 0 || iPrec > 18;
        if (!std::isfinite(d))
            return sSpecialFloatF(d);
        const QString sPoint = xLocale_.decimalPoint();
        switch (cType) {
        case u'E':
            return sExponentF(d, fDefault ? 15 : qMax(iPrec, 1), sPoint);
        case u'G':
            return sGeneralF(d, fDefault ? 15 : qMax(iPrec, 1), sPoint);
        case u'F':
            return sFixedF(d, fDefault ? 2 : iPrec, sPoint, QString());
        case u'N':
            return sFixedF(d, fDefault ? 2 : iPrec, sPoint, xLocale_.groupSeparator());
        default:
            return xLocale_.toCurrencyString(d, QString(), fDefault ? -1 : iPrec);
        }
    }

    const QString& sPattern_;
    const QVariantList& Args_;
    const QLocale& xLocale_;
    qsizetype iPos_ = 0;
    qsizetype iSpecStart_ = 0;
    qsizetype iSpecEnd_ = -1;
    qsizetype iArg_ = 0;
};

} // namespace

QString sFormatF(const QString& sPattern, const QVariantList& Args, const QLocale& xLocale)
{
    return TFormatter(sPattern, Args, xLocale).sRunF();
}

QString sFmtF(const QString& sPattern, const QVariantList& Args)
{
    try {
        return sFormatF(sPattern, Args, QLocale());
    } catch (const Exception& e) {
        return sPattern + u" ("_s + e.Message() + u')';
    }
}

void DebugTraceP(const QString& sText, int iA, int iB)
{
    QString sOneLine = sText;
    sOneLine.replace(u'\r', u"\\r"_s).replace(u'\n', u"\\n"_s);
    const QByteArray sLine =
        (u"S:"_s + QString::number(iA) + u'|' + QString::number(iB) + u'|' + sOneLine + u'\n').toUtf8();
    // One write per line, so that lines of several threads do not interleave.
    std::fwrite(sLine.constData(), 1, std::size_t(sLine.size()), stderr);
    std::fflush(stderr);
}

// =============================================================================================
// Assertions

void AssertP(bool fCond, const QString& sText)
{
    if (!fCond)
        throw EOwnUnexpected::Create(sUnexpectedStateText + u": "_s + sText);
}

void AssertAssignedP(const void* xObj, const QString& sNote)
{
    AssertP(xObj != nullptr, u"Object unassigned."_s + (sNote.isEmpty() ? QString() : u" ("_s + sNote + u')'));
}

// =============================================================================================
// Names and texts

QString sIfF(bool fCond, const QString& sTrue, const QString& sFalse)
{
    return fCond ? sTrue : sFalse;
}

QString sPrefixIfF(const QString& sPrefix, const QString& s)
{
    return s.isEmpty() ? QString() : sPrefix + s;
}

QString sEnsureSuffixF(const QString& s, const QString& sSuffix)
{
    return s.endsWith(sSuffix, Qt::CaseSensitive) ? s : s + sSuffix;
}

QString sIdentF(const QString& s)
{
    QString sResult;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c.isLetter() || c == u'_' || (i > 0 && c >= u'0' && c <= u'9'))
            sResult += c;
    }
    return sResult;
}

QString sNameKeyF(const QObject* xComp)
{
    if (xComp == nullptr)
        return QString();
    const QString sName = xComp->objectName();
    for (qsizetype i = 1; i < sName.size(); ++i)
        if (sName[i].unicode() <= u'Z')
            return sName.mid(i, 999);
    return sName;
}

QString sClassNameKeyF(const QString& sClassName)
{
    // A class in a namespace is known by its own name: the keys of stored settings must not
    // change when a class moves into a namespace.
    const qsizetype iColons = sClassName.lastIndexOf(u"::"_s);
    const QString sName = iColons >= 0 ? sClassName.mid(iColons + 2) : sClassName;
    if (!sName.startsWith(u'T'))
        return sName;
    for (qsizetype i = 1; i < sName.size(); ++i)
        if (sName[i].unicode() < u'a')
            return sName.mid(i);
    return sName;
}

QString sClassKeyF(const QMetaObject& xMeta)
{
    return sClassNameKeyF(QString::fromLatin1(xMeta.className()));
}

QString sClassKeyF(const QObject* xObj)
{
    return xObj == nullptr ? QString() : sClassKeyF(*xObj->metaObject());
}

QString sTokenCutF(QString& s, QChar cSep)
{
    const qsizetype i = s.indexOf(cSep);
    if (i < 0) {
        QString sAll = s;
        s.clear();
        return sAll;
    }
    QString sToken = s.left(i);
    s.remove(0, i + 1);
    return sToken;
}

// =============================================================================================
// Rectangles

QString sRectToTextF(const TRect& r)
{
    return u"("_s + QString::number(r.Left) + u',' + QString::number(r.Top) + u',' + QString::number(r.Right) + u',' +
           QString::number(r.Bottom) + u')';
}

namespace {

int iStrToIntDefF(const QString& s, int iDefault)
{
    bool fOk = false;
    const int i = s.trimmed().toInt(&fOk, 10);
    return fOk ? i : iDefault;
}

} // namespace

void RectFromTextP(const QString& s, TRect& r)
{
    QString sRest = s.trimmed();
    sRest.remove(u'(').remove(u')');
    r.Left = iStrToIntDefF(sTokenCutF(sRest, u','), 0);
    r.Top = iStrToIntDefF(sTokenCutF(sRest, u','), 0);
    r.Right = iStrToIntDefF(sTokenCutF(sRest, u','), 200);
    r.Bottom = iStrToIntDefF(sRest, 0);
}

// =============================================================================================
// Time stamp

QChar cTimeSeparatorF(const QLocale& xLocale)
{
    const QString sFormat = xLocale.timeFormat(QLocale::ShortFormat);
    qsizetype i = 0;
    while (i < sFormat.size() && sFormat[i] != u'h' && sFormat[i] != u'H')
        ++i;
    while (i < sFormat.size() && (sFormat[i] == u'h' || sFormat[i] == u'H'))
        ++i;
    // The first punctuation mark before the minutes; quoted literals ("HH 'h' mm") and blanks
    // do not count.
    bool fQuoted = false;
    for (; i < sFormat.size(); ++i) {
        const QChar c = sFormat[i];
        if (c == u'\'') {
            fQuoted = !fQuoted;
            continue;
        }
        if (fQuoted || c.isSpace())
            continue;
        if (c.isLetterOrNumber())
            break;
        return c;
    }
    return u':';
}

QString sTimeStampF(const QDateTime& dt, const QLocale& xLocale)
{
    const QTime t = (dt.isValid() ? dt : QDateTime::currentDateTime()).time();
    const QChar cSep = cTimeSeparatorF(xLocale);
    auto sTwo = [](int i) { return QString::number(i).rightJustified(2, u'0'); };
    return sTwo(t.hour()) + cSep + sTwo(t.minute()) + cSep + sTwo(t.second()) + u' ' +
           QString::number(t.msec()).rightJustified(3, u'0');
}

QString sTimeStampF(const QDateTime& dt)
{
    return sTimeStampF(dt, QLocale());
}

// =============================================================================================
// Numbers

double dStrToFloatF(const QString& s)
{
    QString sText = s;
    sText.remove(xFixedFormatSettings.cThousandSeparator);
    auto Fail = [&s]() { throw EConvertError(u"'"_s + s + u"' is not a valid floating point value"_s); };

    // Blanks around the number are allowed (INI values and payloads are often padded);
    // nothing else is.
    qsizetype iBegin = 0;
    qsizetype iEnd = sText.size();
    while (iBegin < iEnd && sText[iBegin] == u' ')
        ++iBegin;
    while (iEnd > iBegin && sText[iEnd - 1] == u' ')
        --iEnd;

    std::string sAscii;
    qsizetype i = iBegin;
    auto fDigitF = [&]() { return i < iEnd && sText[i] >= u'0' && sText[i] <= u'9'; };
    if (i < iEnd && (sText[i] == u'+' || sText[i] == u'-')) {
        if (sText[i] == u'-')
            sAscii += '-';
        ++i;
    }
    int iMantissaDigits = 0;
    for (; fDigitF(); ++i, ++iMantissaDigits)
        sAscii += char(sText[i].unicode());
    if (i < iEnd && sText[i] == xFixedFormatSettings.cDecimalSeparator) {
        sAscii += '.';
        for (++i; fDigitF(); ++i, ++iMantissaDigits)
            sAscii += char(sText[i].unicode());
    }
    if (iMantissaDigits == 0)
        Fail();
    if (i < iEnd && (sText[i] == u'e' || sText[i] == u'E')) {
        sAscii += 'e';
        ++i;
        if (i < iEnd && (sText[i] == u'+' || sText[i] == u'-'))
            sAscii += char(sText[i++].unicode());
        int iExpDigits = 0;
        for (; fDigitF(); ++i, ++iExpDigits)
            sAscii += char(sText[i].unicode());
        if (iExpDigits == 0)
            Fail();
    }
    if (i != iEnd)
        Fail();

    double d = 0;
    const auto Res = std::from_chars(sAscii.data(), sAscii.data() + sAscii.size(), d, std::chars_format::general);
    if (Res.ec != std::errc() || Res.ptr != sAscii.data() + sAscii.size() || !std::isfinite(d))
        Fail();
    return d;
}

// =============================================================================================
// File names

QString sValidFileNameF(const QString& sName, bool fDrop, QChar cReplace, bool fPath, bool fRaiseIfChanged,
                        bool fRaiseIfEmpty)
{
    Q_UNUSED(cReplace);
    const QString sInvalid = fPath ? u"/*?\"<>|"_s : u"/*?\"<>|\\:"_s;
    QString sResult;
    sResult.reserve(sName.size());
    bool fColonKept = false;
    for (const QChar c : sName) {
        const bool fInvalid = sInvalid.contains(c) || (fPath && c == u':' && fColonKept);
        if (fInvalid) {
            if (!fDrop)
                sResult += u'.';
            continue;
        }
        if (c == u':')
            fColonKept = true;
        sResult += c;
    }
    if (sResult.size() > 255) {
        DebugTraceP(sFmtF(u"Filename[%s]: Length overflow [%d]"_s, {sResult, qlonglong(sResult.size())}), 0, 3);
        sResult.truncate(255);
    }
    if ((fRaiseIfEmpty && sResult.isEmpty()) || (fRaiseIfChanged && sResult.size() != sName.size()))
        throw EOwnNonFatal::CreateFmt(u"Ungültiger Dateiname: %s\n\nDer Dateiname darf nicht [%s] enthalten muss "
                                      u"zwischen 1 und 255 Zeichen lang sein"_s,
                                      {sResult, u"\\:"_s});
    return sResult;
}

// =============================================================================================
// Masked edit texts

namespace {

// The built-in key; stored INI files depend on its value, so it never changes.
const QString sBuiltInPwdKey = u"kT4$wQ9&zM2#pH6"_s;

QString& sPwdKeyRefF()
{
    static QString sKey = sBuiltInPwdKey;
    return sKey;
}

int iHexDigitF(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

} // namespace

QString sPwdKeyF()
{
    return sPwdKeyRefF();
}

void SetPwdKeyP(const QString& sKey)
{
    // A key character above U+00FF would turn every character into more than two hexadecimal
    // digits, and no stored text would come back.
    for (const QChar c : sKey)
        if (c.unicode() > 0xFF)
            throw ERangeError(u"The scramble key may only hold characters up to U+00FF"_s);
    sPwdKeyRefF() = sKey.isEmpty() ? sBuiltInPwdKey : sKey;
}

QString sPwdEncodeF(const QString& s)
{
    const QString sKey = sPwdKeyF();
    const qsizetype L = sKey.size();
    QString sResult;
    for (qsizetype k = 0; k < s.size(); ++k) {
        const uint v = uint(s[k].unicode() ^ sKey[(k + 1) % L].unicode());
        sResult.prepend(QString::number(v, 16).toUpper().rightJustified(2, u'0'));
    }
    return sResult;
}

QString sPwdDecodeF(const QString& s)
{
    const QString sKey = sPwdKeyF();
    const qsizetype L = sKey.size();
    const qsizetype n = s.size() / 2;
    QString sResult;
    for (qsizetype k = 0; k < n; ++k) {
        const qsizetype iAt = s.size() - 2 * k - 2;
        const int iHigh = iHexDigitF(s[iAt]);
        const int iLow = iHexDigitF(s[iAt + 1]);
        if (iHigh < 0 || iLow < 0)
            break;
        sResult += QChar(char16_t(uint(iHigh * 16 + iLow) ^ sKey[(k + 1) % L].unicode()));
    }
    return sResult;
}
