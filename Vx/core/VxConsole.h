#pragma once
// Small stateless helpers shared by the whole program: the formatting routine that cannot
// fail, the debug trace line, assertions, name and text helpers, the rectangle as text, the
// log time stamp, locale-independent number parsing, file-name cleaning and the scramble of
// masked edit texts in the INI file. Also the program's own exception classes.
//
// QtCore only: this unit sits below every user-interface unit.

#include "platform/SysUtils.h"

#include <QChar>
#include <QDateTime>
#include <QLocale>
#include <QRect>
#include <QString>
#include <QVariant>
#include <QVariantList>

class QMetaObject;
class QObject;

// ---------------------------------------------------------------------------------------------
// Exceptions. Nothing catches them by name; they travel to the application's exception
// handler, which logs their message.

class EOwnGeneral : public Exception
{
public:
    explicit EOwnGeneral(const QString& sMsg) : Exception(sMsg) {}
    // The message is sFmtF(sMsg, Args): a pattern that does not fit still yields a message.
    EOwnGeneral(const QString& sMsg, const QVariantList& Args);

    static EOwnGeneral Create(const QString& sMsg) { return EOwnGeneral(sMsg); }
    static EOwnGeneral CreateFmt(const QString& sMsg, const QVariantList& Args) { return EOwnGeneral(sMsg, Args); }
};

class EOwnNonFatal : public EOwnGeneral
{
public:
    using EOwnGeneral::EOwnGeneral;

    static EOwnNonFatal Create(const QString& sMsg) { return EOwnNonFatal(sMsg); }
    static EOwnNonFatal CreateFmt(const QString& sMsg, const QVariantList& Args) { return EOwnNonFatal(sMsg, Args); }
};

// A program state that should not occur (raised by the assertions).
class EOwnUnexpected : public EOwnGeneral
{
public:
    using EOwnGeneral::EOwnGeneral;

    static EOwnUnexpected Create(const QString& sMsg) { return EOwnUnexpected(sMsg); }
    static EOwnUnexpected CreateFmt(const QString& sMsg, const QVariantList& Args)
    {
        return EOwnUnexpected(sMsg, Args);
    }
};

// ---------------------------------------------------------------------------------------------
// Fixed number settings: measurement values and stored numbers use "." and "," whatever the
// user's locale says. Constant-initialised, so they are in place before any caller runs.

struct TFormatSettings
{
    QChar cDecimalSeparator;
    QChar cThousandSeparator;
};

extern const TFormatSettings xFixedFormatSettings;

// ---------------------------------------------------------------------------------------------
// Formatting

// The program's format operation: "%" [index ":"] ["-"] [width] ["." precision] type, with the
// types d, u, x, e, f, g, n, m, p, s and "%%"; index, width and precision may be "*" (taken
// from the next argument). Decimal and thousands separators come from xLocale; digits and the
// minus sign are always ASCII. Integer types need integer arguments, floating-point types
// floating-point arguments, s a text or character. A pattern that does not fit its arguments
// raises EConvertError.
QString sFormatF(const QString& sPattern, const QVariantList& Args, const QLocale& xLocale);

// sFormatF with the user's locale (QLocale()). Never raises an Exception: on an error the
// result is sPattern + " (" + the error's message + ")".
QString sFmtF(const QString& sPattern, const QVariantList& Args = {});

// One line on standard error: "S:" iA "|" iB "|" sText. Line breaks in sText are written as
// \r and \n so that the line stays one line.
void DebugTraceP(const QString& sText, int iA, int iB);

// ---------------------------------------------------------------------------------------------
// Assertions: raise EOwnUnexpected "Unerwarteter Programmzustand: " + text.

extern const QString sUnexpectedStateText;

void AssertP(bool fCond, const QString& sText);
// "Object unassigned." plus " (" + sNote + ")" when sNote is not empty.
void AssertAssignedP(const void* xObj, const QString& sNote = QString());

// ---------------------------------------------------------------------------------------------
// Names and texts

QString sIfF(bool fCond, const QString& sTrue, const QString& sFalse);
QString sPrefixIfF(const QString& sPrefix, const QString& s);
QString sEnsureSuffixF(const QString& s, const QString& sSuffix);
// Only the characters that may stand in an identifier: letters and "_" anywhere, digits
// except at the first position of s.
QString sIdentF(const QString& s);
// The objectName from its first character at or below "Z", searching from the second on
// (fmMain gives Main); the whole name when there is none; empty for nullptr.
QString sNameKeyF(const QObject* xComp);
// The class name (without namespace) from its first character below "a", searching from the
// second on, when it starts with "T" (TfrVxMqttGui gives VxMqttGui); otherwise, and when
// no such character follows the "T", the whole class name. A QObject class needs Q_OBJECT
// to report its own name. Empty for nullptr.
QString sClassKeyF(const QObject* xObj);
QString sClassKeyF(const QMetaObject& xMeta);
QString sClassNameKeyF(const QString& sClassName);

// The part of s before the first cSep; s keeps the part after it. Without cSep the result
// is all of s and s becomes empty.
QString sTokenCutF(QString& s, QChar cSep);

// ---------------------------------------------------------------------------------------------
// Rectangles as the settings store them: Right and Bottom lie one past the last pixel (so Width
// is Right - Left), and the text holds the four numbers as they stand and round-trips exactly.

struct TRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    QRect ToQRect() const { return QRect(Left, Top, Width(), Height()); }
    static TRect FromQRect(const QRect& r)
    {
        return TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }

    friend bool operator==(const TRect&, const TRect&) = default;
};

// "(Left,Top,Right,Bottom)"
QString sRectToTextF(const TRect& r);
// Reads the text of sRectToTextF. Missing or unreadable parts take the defaults
// Left 0, Top 0, Right 200, Bottom 0: "(1,2)" gives 1, 2, 200, 0.
void RectFromTextP(const QString& s, TRect& r);

// ---------------------------------------------------------------------------------------------
// Time stamp of log lines: "hh:mm:ss zzz" with the locale's time separator; a null dt means
// now (local time).

QString sTimeStampF(const QDateTime& dt = QDateTime());
QString sTimeStampF(const QDateTime& dt, const QLocale& xLocale);
// The separator between hours and minutes in the locale's short time format, ":" when the
// format shows none.
QChar cTimeSeparatorF(const QLocale& xLocale);

// ---------------------------------------------------------------------------------------------
// Numbers

// Removes every "," and converts the rest with "." as the decimal point: optional blanks,
// optional sign, digits with at most one point, optional exponent, optional blanks. Raises
// EConvertError for anything else (also the empty text) and for values out of range.
double dStrToFloatF(const QString& s);

// ---------------------------------------------------------------------------------------------
// File names

// Cleans a file or folder name: / * ? " < > | and, unless fPath, also \ and : are dropped
// (fDrop) or replaced by "."; with fPath only the first ":" stays. A result longer than 255
// characters is cut to 255 after a debug trace line. Raises EOwnNonFatal when fRaiseIfEmpty
// and the result is empty, or when fRaiseIfChanged and its length differs from sName's.
// cReplace is accepted for the callers' sake and not used.
QString sValidFileNameF(const QString& sName, bool fDrop, QChar cReplace, bool fPath, bool fRaiseIfChanged,
                        bool fRaiseIfEmpty);

// ---------------------------------------------------------------------------------------------
// Masked edit texts in the INI file. This is a scramble that keeps the text from being read
// at a glance, not encryption: anyone with the program can reverse it.

// The scramble key in use (15 characters unless a setting chose another).
QString sPwdKeyF();
// Replaces the scramble key (set once at start-up, before any caller runs); an empty text
// restores the built-in key. Raises ERangeError for a key with a character above U+00FF and
// keeps the key in use.
void SetPwdKeyP(const QString& sKey);

QString sPwdEncodeF(const QString& s);
QString sPwdDecodeF(const QString& s);
