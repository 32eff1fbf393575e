#pragma once
// The audit file: every reading and every request leaves one CSV line (RFC 4180, comma
// separated, CRLF at the end) in a file per day, "tessaro-audit-YYYY-MM-DD.csv" in the data
// folder, so that a quality system can trace which reading went where and when. Columns:
//   Zeit            local time, ISO 8601 with milliseconds and offset
//   MAC, Topic      of the instrument and the message
//   Nutzdaten       the payload as received
//   Getippt         the text typed (after conversion), with the key after it in its own column
//   Taste danach    Enter, Tab or empty
//   Zielfenster     the focused window, "title (class)"; empty where unknown
//   Ergebnis        getippt; abgewiesen: reason; übersprungen: ...; angefordert; keine Antwort
//   Seit Anforderung [ms]   for an answer, the time since its request
// A field a spreadsheet would read as a formula (beginning with = + - @, a tab or a carriage
// return) gets a leading apostrophe, unless it is a number ("-0.5" stays a number).
//
// Each line goes to the file in one write() on a file opened for appending, so that a program
// killed at any moment leaves whole lines only. The line is written after the keys are out; a
// failure (full disk, read-only folder) raises Exception with the reason and costs the line,
// never the reading: the next line tries again.

#include "Vx/mqtt/ReadingOutcome.h"

#include <QDate>
#include <QFile>
#include <QString>

class TAuditFile
{
public:
    explicit TAuditFile(const QString& sDir);

    QString sDirF() const { return sDir_; }
    QString sPathF(const QDate& xDay) const;

    // Appends the record's line to the file of its day (with the header line first in a new
    // file). Raises Exception with a German reason when the line could not be written whole.
    void WriteP(const TReadingOutcome& x);

    // The line of a record, CRLF included.
    static QString sLineF(const TReadingOutcome& x);
    // One field: neutralised where it would be a formula, quoted where it holds a comma, a
    // quote or a line break.
    static QString sFieldF(const QString& s);
    // The local time with milliseconds and offset: "2026-12-17T09:41:07.123+01:00".
    static QString sTimeF(const QDateTime& xAt);
    static const QString sHeader;

private:
    void OpenP(const QDate& xDay);

    QString sDir_;
    QDate xDay_;
    QFile xFile_;
};
