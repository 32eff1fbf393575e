#include "platform/ini/IniFile.h"
#include "platform/ini/IniNames.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QStringDecoder>

#include <SimpleIni.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

using namespace Qt::StringLiterals;

namespace {

// Names compare as the system compares them: without regard to case for every letter.
struct TIniNoCase
{
    bool operator()(const char16_t* a, const char16_t* b) const { return iIniNameCompareF(a, b) < 0; }
};

using TSimpleIni = CSimpleIniTempl<char16_t, TIniNoCase, SI_ConvertW<char16_t>>;

const char16_t* uF(const QString& s)
{
    // QString holds UTF-16 code units.
    return reinterpret_cast<const char16_t*>(s.utf16());
}

QString sFromF(const char16_t* x)
{
    return x == nullptr ? QString() : QString::fromUtf16(x);
}

bool fBlankF(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Text that the file would not give back as written: a value with blanks at either end (the
// parser trims them) or one that is itself quoted (the reader strips one pair of quotes).
bool fNeedsQuotesF(const QString& s)
{
    if (s.isEmpty())
        return false;
    if (fBlankF(s.front()) || fBlankF(s.back()))
        return true;
    return s.size() >= 2 && s.front() == u'"' && s.back() == u'"';
}

QString sUnquoteF(const QString& s)
{
    if (s.size() >= 2 && s.front() == u'"' && s.back() == u'"')
        return s.mid(1, s.size() - 2);
    return s;
}

bool fHasBreakF(const QString& s)
{
    return s.contains(u'\n') || s.contains(u'\r') || s.contains(QChar(0));
}

// Control characters other than tab, line feed, carriage return and form feed do not occur
// in a text file: their presence means binary content.
bool fBinaryF(const QByteArray& Data)
{
    for (const char c : Data) {
        const auto b = static_cast<unsigned char>(c);
        if ((b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f') || b == 0x7F)
            return true;
    }
    return false;
}

// Files are written in UTF-8. A file cut off inside a character loses only that character; a
// hand-edited file in a one-byte code page (not UTF-8 anywhere) still loads, as Latin-1.
QString sDecodeF(const QByteArray& Data)
{
    for (qsizetype iCut = 0; iCut <= 3 && iCut <= Data.size(); ++iCut) {
        QStringDecoder Utf8(QStringDecoder::Utf8);
        const QString sText = Utf8(Data.first(Data.size() - iCut));
        if (!Utf8.hasError())
            return sText;
    }
    return QString::fromLatin1(Data);
}

// Removes the unquoted characters cLetter (and blanks next to them) from a locale format.
QString sDropFieldF(const QString& sFormat, QChar cLetter)
{
    QString sResult;
    bool fQuoted = false;
    for (const QChar c : sFormat) {
        if (c == u'\'')
            fQuoted = !fQuoted;
        if (!fQuoted && c == cLetter)
            continue;
        sResult += c;
    }
    return sResult.simplified();
}

} // namespace

struct TIniFile::TDoc
{
    TSimpleIni Ini{true, false, false};
};

TIniFile::TIniFile(const QString& sFileName) : sFileName_(sFileName), xDoc_(std::make_unique<TDoc>())
{
    LoadP();
}

TIniFile::~TIniFile()
{
    try {
        iUpdateDepth_ = 0;
        UpdateFileP();
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
}

void TIniFile::LoadP()
{
    xDoc_->Ini.SetSpaces(false);
    xDoc_->Ini.SetQuotes(false);
    xDoc_->Ini.SetMultiLine(false);
    xDoc_->Ini.SetAllowKeyOnly(false);

    const QFileInfo Info(sFileName_);
    if (!Info.exists())
        return;
    if (Info.isDir()) {
        sLoadError_ = u"INI file %1 is a folder"_s.arg(sFileName_);
        return;
    }
    QFile File(sFileName_);
    // A file that cannot be read is not overwritten either: saving first has to copy it aside.
    if (!File.open(QIODevice::ReadOnly)) {
        sLoadError_ = u"INI file %1 cannot be read: %2"_s.arg(sFileName_, File.errorString());
        fKeepDamaged_ = true;
        return;
    }
    QByteArray Data = File.readAll();
    if (File.error() != QFileDevice::NoError) {
        sLoadError_ = u"INI file %1 cannot be read: %2"_s.arg(sFileName_, File.errorString());
        fKeepDamaged_ = true;
        return;
    }
    if (Data.startsWith("\xEF\xBB\xBF"))
        Data.remove(0, 3);
    if (fBinaryF(Data)) {
        sLoadError_ = u"INI file %1 is damaged (binary content); it is read as empty"_s.arg(sFileName_);
        fKeepDamaged_ = true;
        return;
    }
    const QString sText = sDecodeF(Data);
    const QByteArray Utf8Data = sText.toUtf8();
    if (xDoc_->Ini.LoadData(Utf8Data.constData(), std::size_t(Utf8Data.size())) < 0) {
        xDoc_->Ini.Reset();
        sLoadError_ = u"INI file %1 is damaged; it is read as empty"_s.arg(sFileName_);
        fKeepDamaged_ = true;
    }
}

QString TIniFile::sTakeLoadErrorF()
{
    if (fLoadErrorTaken_)
        return QString();
    fLoadErrorTaken_ = true;
    return sLoadError_;
}

namespace {

QString sSectionF(const QString& sSection)
{
    const QString s = sSection.trimmed();
    if (s.isEmpty() || s.contains(u']') || fHasBreakF(s))
        throw EIniError(u"Invalid INI section name [%1]"_s.arg(sSection));
    return s;
}

QString sKeyF(const QString& sKey)
{
    const QString s = sKey.trimmed();
    if (s.isEmpty() || s.contains(u'=') || fHasBreakF(s) || s.front() == u'[' || s.front() == u';' || s.front() == u'#')
        throw EIniError(u"Invalid INI key name [%1]"_s.arg(sKey));
    return s;
}

} // namespace

const char16_t* TIniFile::xValueF(const QString& sSection, const QString& sKey) const
{
    const QString s = sSection.trimmed();
    const QString k = sKey.trimmed();
    if (s.isEmpty() || k.isEmpty())
        return nullptr;
    return xDoc_->Ini.GetValue(uF(s), uF(k), nullptr);
}

QString TIniFile::sReadStringF(const QString& sSection, const QString& sKey, const QString& sDefault) const
{
    const char16_t* x = xValueF(sSection, sKey);
    return x == nullptr ? sDefault : sUnquoteF(sFromF(x));
}

void TIniFile::WriteStringP(const QString& sSection, const QString& sKey, const QString& sValue)
{
    const QString s = sSectionF(sSection);
    const QString k = sKeyF(sKey);
    if (fHasBreakF(sValue))
        throw EIniError(u"INI value of [%1] %2 holds a line break"_s.arg(s, k));
    const QString v = fNeedsQuotesF(sValue) ? u'"' + sValue + u'"' : sValue;
    const char16_t* xOld = xDoc_->Ini.GetValue(uF(s), uF(k), nullptr);
    if (xOld != nullptr && sFromF(xOld) == v)
        return;
    if (xDoc_->Ini.SetValue(uF(s), uF(k), uF(v)) < 0)
        throw EIniError(u"INI value of [%1] %2 cannot be stored"_s.arg(s, k));
    ChangedP();
}

int TIniFile::iReadIntegerF(const QString& sSection, const QString& sKey, int iDefault) const
{
    const QString s = sReadStringF(sSection, sKey, QString()).trimmed();
    if (s.isEmpty())
        return iDefault;
    bool fOk = false;
    if (s.startsWith(u"0x"_s, Qt::CaseInsensitive)) {
        // Hexadecimal texts name a 32-bit pattern: 0xFFFFFFFF is -1.
        const uint iValue = s.mid(2).toUInt(&fOk, 16);
        return fOk && !s.mid(2).startsWith(u'+') && !s.mid(2).startsWith(u'-') ? static_cast<int>(iValue) : iDefault;
    }
    const int iValue = s.toInt(&fOk, 10);
    return fOk ? iValue : iDefault;
}

void TIniFile::WriteIntegerP(const QString& sSection, const QString& sKey, int iValue)
{
    WriteStringP(sSection, sKey, QString::number(iValue));
}

bool TIniFile::fReadBoolF(const QString& sSection, const QString& sKey, bool fDefault) const
{
    return iReadIntegerF(sSection, sKey, fDefault ? 1 : 0) != 0;
}

void TIniFile::WriteBoolP(const QString& sSection, const QString& sKey, bool fValue)
{
    WriteStringP(sSection, sKey, fValue ? u"1"_s : u"0"_s);
}

QString TIniFile::sDateFormatF()
{
    // The short date of many locales has a two-digit year, which would read back a century
    // off (2026 written as 26 reads as 1926): the year is always written with four digits.
    QString sFormat = QLocale().dateFormat(QLocale::ShortFormat);
    if (!sFormat.contains(u"yyyy"_s))
        sFormat.replace(u"yy"_s, u"yyyy"_s);
    return sFormat;
}

QString TIniFile::sTimeFormatF()
{
    // The long time may end in the time-zone name, which does not read back: it is left out.
    return sDropFieldF(QLocale().timeFormat(QLocale::LongFormat), u't');
}

QDate TIniFile::dReadDateF(const QString& sSection, const QString& sKey, const QDate& dDefault) const
{
    const QString s = sReadStringF(sSection, sKey, QString()).trimmed();
    const QDate d = QLocale().toDate(s, sDateFormatF());
    return d.isValid() ? d : dDefault;
}

void TIniFile::WriteDateP(const QString& sSection, const QString& sKey, const QDate& dValue)
{
    WriteStringP(sSection, sKey, QLocale().toString(dValue, sDateFormatF()));
}

QTime TIniFile::dReadTimeF(const QString& sSection, const QString& sKey, const QTime& dDefault) const
{
    const QString s = sReadStringF(sSection, sKey, QString()).trimmed();
    const QTime d = QLocale().toTime(s, sTimeFormatF());
    return d.isValid() ? d : dDefault;
}

void TIniFile::WriteTimeP(const QString& sSection, const QString& sKey, const QTime& dValue)
{
    WriteStringP(sSection, sKey, QLocale().toString(dValue, sTimeFormatF()));
}

bool TIniFile::fSectionExistsF(const QString& sSection) const
{
    const QString s = sSection.trimmed();
    return !s.isEmpty() && xDoc_->Ini.SectionExists(uF(s));
}

bool TIniFile::fValueExistsF(const QString& sSection, const QString& sKey) const
{
    return xValueF(sSection, sKey) != nullptr;
}

QStringList TIniFile::ReadSectionsF() const
{
    TSimpleIni::TNamesDepend Names;
    xDoc_->Ini.GetAllSections(Names);
    Names.sort(TSimpleIni::Entry::LoadOrder());
    QStringList Result;
    for (const auto& e : Names)
        if (e.pItem != nullptr && *e.pItem != 0)
            Result.append(sFromF(e.pItem));
    return Result;
}

QStringList TIniFile::ReadSectionF(const QString& sSection) const
{
    QStringList Result;
    const QString s = sSection.trimmed();
    if (s.isEmpty())
        return Result;
    TSimpleIni::TNamesDepend Keys;
    xDoc_->Ini.GetAllKeys(uF(s), Keys);
    Keys.sort(TSimpleIni::Entry::LoadOrder());
    for (const auto& e : Keys)
        Result.append(sFromF(e.pItem));
    return Result;
}

QStringList TIniFile::ReadSectionValuesF(const QString& sSection) const
{
    QStringList Result;
    for (const QString& sKey : ReadSectionF(sSection))
        Result.append(sKey + u'=' + sReadStringF(sSection, sKey, QString()));
    return Result;
}

void TIniFile::EraseSectionP(const QString& sSection)
{
    const QString s = sSection.trimmed();
    if (s.isEmpty())
        return;
    if (xDoc_->Ini.Delete(uF(s), nullptr))
        ChangedP();
}

void TIniFile::DeleteKeyP(const QString& sSection, const QString& sKey)
{
    const QString s = sSection.trimmed();
    const QString k = sKey.trimmed();
    if (s.isEmpty() || k.isEmpty())
        return;
    if (xDoc_->Ini.Delete(uF(s), uF(k)))
        ChangedP();
}

void TIniFile::BeginUpdateP()
{
    ++iUpdateDepth_;
}

void TIniFile::EndUpdateP()
{
    if (iUpdateDepth_ > 0)
        --iUpdateDepth_;
    if (iUpdateDepth_ == 0)
        UpdateFileP();
}

void TIniFile::ChangedP()
{
    fModified_ = true;
    if (iUpdateDepth_ == 0)
        UpdateFileP();
}

void TIniFile::UpdateFileP()
{
    if (!fModified_)
        return;
    std::string Text;
    if (xDoc_->Ini.Save(Text, false) < 0)
        throw EIniError(u"INI file %1 cannot be written: the text cannot be encoded"_s.arg(sFileName_));

    if (fKeepDamaged_) {
        // The file that did not load may still hold something its owner wants back.
        const QString sCopy = sFileName_ + u".damaged"_s;
        QFile::remove(sCopy);
        if (!QFile::copy(sFileName_, sCopy))
            throw EIniError(
                u"INI file %1 is damaged and cannot be kept as %2; it is not overwritten"_s.arg(sFileName_, sCopy));
        fKeepDamaged_ = false;
    }

    // Unbuffered: a buffered QSaveFile that the system lets write only part of the text (disk
    // full, file size limit) still reports success and renames the cut file over the old one.
    // Written directly, the short count shows, and the old file is kept.
    QSaveFile File(sFileName_);
    if (!File.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw EIniError(u"INI file %1 cannot be written: %2"_s.arg(sFileName_, File.errorString()));
    const qint64 iSize = qint64(Text.size());
    errno = 0;
    const qint64 iWritten = File.write(Text.data(), iSize);
    if (iWritten != iSize) {
        const QString sError = errno != 0 ? QString::fromLocal8Bit(std::strerror(errno)) : File.errorString();
        File.cancelWriting();
        throw EIniError(u"INI file %1 cannot be written: %2 of %3 bytes written (%4)"_s.arg(
            sFileName_, QString::number(qMax(iWritten, qint64(0))), QString::number(iSize), sError));
    }
    if (!File.commit())
        throw EIniError(u"INI file %1 cannot be written: %2"_s.arg(sFileName_, File.errorString()));
    fModified_ = false;
}
