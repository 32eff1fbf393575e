#include "app/AuditFile.h"

#include "platform/SysUtils.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

const QString TAuditFile::sHeader =
    u"Zeit,MAC,Topic,Nutzdaten,Getippt,Taste danach,Zielfenster,Ergebnis,Seit Anforderung [ms]\r\n"_s;

TAuditFile::TAuditFile(const QString& sDir) : sDir_(sDir) {}

QString TAuditFile::sPathF(const QDate& xDay) const
{
    return QDir(sDir_).filePath(u"tessaro-audit-"_s + xDay.toString(u"yyyy-MM-dd"_s) + u".csv"_s);
}

QString TAuditFile::sTimeF(const QDateTime& xAt)
{
    const int iOffsetS = xAt.offsetFromUtc();
    const int iAbsMin = std::abs(iOffsetS) / 60;
    return xAt.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s) + (iOffsetS < 0 ? u'-' : u'+') +
           QString::number(iAbsMin / 60).rightJustified(2, u'0') + u':' +
           QString::number(iAbsMin % 60).rightJustified(2, u'0');
}

QString TAuditFile::sFieldF(const QString& s)
{
    QString sOut = s;
    static const QString sFormulaStart = u"=+-@\t\r"_s;
    if (!s.isEmpty() && sFormulaStart.contains(s.front()) && !fReadingNumberF(s, false))
        sOut.prepend(u'\'');
    if (sOut.contains(u',') || sOut.contains(u'"') || sOut.contains(u'\r') || sOut.contains(u'\n'))
        sOut = u'"' + sOut.replace(u'"', u"\"\""_s) + u'"';
    return sOut;
}

QString TAuditFile::sLineF(const TReadingOutcome& x)
{
    const bool fTyped = x.eFate == TReadingFate::Typed;
    const QString sKeyAfter = fTyped && x.eKeyAfter != TKeyAfter::None ? sKeyAfterNameF(x.eKeyAfter) : QString();
    const QStringList Fields{sTimeF(x.xAt),
                             x.sMac,
                             x.sTopic,
                             x.sPayload,
                             fTyped ? x.sTyped : QString(),
                             sKeyAfter,
                             x.sTarget,
                             x.sFateTextF(),
                             x.iSinceRequestMs >= 0 ? QString::number(x.iSinceRequestMs) : QString()};
    QStringList Out;
    for (const QString& s : Fields)
        Out << sFieldF(s);
    return Out.join(u',') + u"\r\n"_s;
}

void TAuditFile::OpenP(const QDate& xDay)
{
    xFile_.close();
    xDay_ = QDate();
    if (!QDir().mkpath(sDir_))
        throw Exception(u"Ordner %1 lässt sich nicht anlegen"_s.arg(QDir::toNativeSeparators(sDir_)));
    xFile_.setFileName(sPathF(xDay));
    // Unbuffered: every line is one write() of its own, whole or not at all in the file.
    if (!xFile_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        throw Exception(u"%1: %2"_s.arg(QDir::toNativeSeparators(xFile_.fileName()), xFile_.errorString()));
    xDay_ = xDay;
}

void TAuditFile::WriteP(const TReadingOutcome& x)
{
    const QDate xDay = x.xAt.date();
    // A failed write leaves the file closed, so that the next line opens it again (the folder
    // may be writable again by then).
    if (xDay != xDay_ || !xFile_.isOpen())
        OpenP(xDay);
    QByteArray Bytes = sLineF(x).toUtf8();
    if (xFile_.size() == 0)
        Bytes.prepend(sHeader.toUtf8());
    const qint64 iWritten = xFile_.write(Bytes);
    if (iWritten != Bytes.size()) {
        const QString sWhy = xFile_.errorString();
        // A part of a line must not stay: cut the file back to its last whole line.
        if (iWritten > 0)
            xFile_.resize(xFile_.size() - iWritten);
        xFile_.close();
        xDay_ = QDate();
        throw Exception(u"%1: %2"_s.arg(QDir::toNativeSeparators(xFile_.fileName()), sWhy));
    }
}
