#pragma once
// The program's INI file: one file of sections with "key=value" lines, held in memory and
// written back as a whole. Section and key names are compared without regard to case, as
// Windows INI files are ("[main]" and "[Main]" are one section); keys keep the order in which
// they stand in the file, new keys go to the end of their section.
//
// Values: integers as decimal text (a text beginning with "0x" is read as hexadecimal, a text
// that is no number gives the default); Booleans as "1" and "0" (any other integer reads as
// true); dates and times as the user's locale writes them (short date with a four-digit year,
// long time without the time zone), a text that does not convert giving the default; strings
// unchanged. A string with leading or trailing blanks, or one that begins and ends with a
// double quote, is written inside double quotes so that it reads back as it was written.
//
// Robustness: a file that is missing loads as empty; a file that cannot be read (a folder in
// its place, no permission) or is damaged (binary content) also loads as empty and keeps the
// reason in sLoadErrorF(); it is never overwritten without a copy: the first save after such a
// load first keeps the damaged file as <name>.damaged. Saving writes a new file beside the old
// one and renames it over the old one, so that a failed save leaves the old file as it was.
//
// Writes go to the file at once, as with the classic INI file class, unless a BeginUpdateP /
// EndUpdateP bracket gathers them into one save at its end. A write that changes nothing does
// not touch the file. Every Write/Erase/Delete outside a bracket therefore raises EIniError
// when that save fails; the change then stays pending for the next save.
//
// QtCore only. Not thread-safe: the program uses its INI file on the GUI thread only.

#include "platform/SysUtils.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <memory>

// A file that cannot be written, or a section or key name the file cannot hold.
class EIniError : public Exception
{
public:
    using Exception::Exception;
};

class TIniFile
{
public:
    // Loads sFileName; never raises (see the robustness notes above).
    explicit TIniFile(const QString& sFileName);
    // Writes outstanding changes; a failure is reported on standard error, since a destructor
    // cannot raise (owners that want to log it call UpdateFileP first).
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const QString& sFileNameF() const { return sFileName_; }

    // Why the file loaded as empty; empty when it loaded or did not exist.
    const QString& sLoadErrorF() const { return sLoadError_; }
    // The load error once: the first call returns it, later calls return an empty text, so
    // that the several stores sharing one file report it once.
    QString sTakeLoadErrorF();

    QString sReadStringF(const QString& sSection, const QString& sKey, const QString& sDefault) const;
    // Raises EIniError for a value with a line break or NUL, for an unusable section name
    // (empty, or with "]") or key name (empty, with "=", or beginning with "[", ";" or "#"),
    // and when the save that follows fails. Names are taken without surrounding blanks.
    void WriteStringP(const QString& sSection, const QString& sKey, const QString& sValue);

    int iReadIntegerF(const QString& sSection, const QString& sKey, int iDefault) const;
    void WriteIntegerP(const QString& sSection, const QString& sKey, int iValue);

    bool fReadBoolF(const QString& sSection, const QString& sKey, bool fDefault) const;
    void WriteBoolP(const QString& sSection, const QString& sKey, bool fValue);

    QDate dReadDateF(const QString& sSection, const QString& sKey, const QDate& dDefault) const;
    void WriteDateP(const QString& sSection, const QString& sKey, const QDate& dValue);
    QTime dReadTimeF(const QString& sSection, const QString& sKey, const QTime& dDefault) const;
    void WriteTimeP(const QString& sSection, const QString& sKey, const QTime& dValue);

    bool fSectionExistsF(const QString& sSection) const;
    bool fValueExistsF(const QString& sSection, const QString& sKey) const;
    // Names of all sections, in file order.
    QStringList ReadSectionsF() const;
    // Key names of a section, in file order (empty for a missing section).
    QStringList ReadSectionF(const QString& sSection) const;
    // The entries of a section as "key=value", in file order.
    QStringList ReadSectionValuesF(const QString& sSection) const;

    void EraseSectionP(const QString& sSection);
    void DeleteKeyP(const QString& sSection, const QString& sKey);

    // Gathers the writes until the matching EndUpdateP, which saves once when anything
    // changed. Brackets nest; only the outermost EndUpdateP saves. EndUpdateP raises EIniError
    // when that save fails (the bracket is closed all the same).
    void BeginUpdateP();
    void EndUpdateP();

    // Saves when anything changed since the last save. Raises EIniError on failure; the old
    // file then stays as it was and the changes stay pending for the next save.
    void UpdateFileP();
    bool fModifiedF() const { return fModified_; }

    // The formats dates and times are written in (the user's locale, see above).
    static QString sDateFormatF();
    static QString sTimeFormatF();

private:
    struct TDoc;

    void LoadP();
    void ChangedP();
    const char16_t* xValueF(const QString& sSection, const QString& sKey) const;

    QString sFileName_;
    QString sLoadError_;
    bool fLoadErrorTaken_ = false;
    bool fKeepDamaged_ = false; // the file on disk could not be read: copy it aside first
    bool fModified_ = false;
    int iUpdateDepth_ = 0;
    std::unique_ptr<TDoc> xDoc_;
};
