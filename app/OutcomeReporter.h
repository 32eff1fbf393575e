#pragma once
// The record of every reading and request once its road has ended, in the order the records
// came: the log, the status line, the error state of the tray icon, the fly-out and the audit
// file, and whatever the window does after a reading (the tray icon's blink, the repaints).
//
// A record is taken at once and reported once the event loop had a turn: when a reading's keys
// are out, the receiver and the display server get the machine's cores before the program
// spends time on the file, the time zone, the name of the target window and its own repaints
// (a station PC has two cores). What the audit line records is fixed when the record is taken:
// the time a reading arrived, the window that had the focus right after the keys (the desktop's
// handle of it, named when the line is written). Records still queued when the reporter ends are
// reported then. QtCore only.

#include "Vx/mqtt/ReadingOutcome.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

class TAuditFile;

class TOutcomeReporter : public QObject
{
public:
    // The status and log text of a reading that arrived while the program's own window was
    // active.
    static const QString sOwnWindowText;

    explicit TOutcomeReporter(QObject* xParent = nullptr);
    ~TOutcomeReporter() override;

    // A reading's or request's record: the log and status line by its fate (a refusal and a
    // request without answer also turn the icon to error and show a fly-out), a late answer's
    // log line, and its audit line.
    void PostP(const TReadingOutcome& x);
    // A record for the audit file only (a request refused before it went out: the caller has
    // told the user already).
    void PostAuditP(const TReadingOutcome& x);
    // Work of the window after a reading, in the queue's order.
    void PostP(std::function<void()> Work);
    // Reports what is queued, now.
    void FlushP();
    int iQueuedF() const { return static_cast<int>(Queue_.size()); }

    // The audit file in sDir, or none (nullptr).
    void SetAuditDirP(const QString& sDir);
    void SetAuditOffP();
    TAuditFile* xAuditF() const { return xAudit_.get(); }

    // Where the reports go; each may be empty.
    std::function<void(const QString& sLine, bool fError)> OnLog;
    std::function<void(const QString& sText)> OnStatus;
    std::function<void()> OnErrorState;
    std::function<void(const QString& sText)> OnFlyOut;
    // "title (class)" of the window the desktop's handle names; empty where unknown or gone.
    std::function<QString(std::uint64_t iWindow)> OnTargetName;
    // The record as reported (with local time and the target's name), after the audit line.
    std::function<void(const TReadingOutcome& x)> OnReported;

private:
    struct TItem
    {
        TReadingOutcome x;
        bool fAuditOnly = false;
        std::function<void()> Work;
    };

    void DueP();
    void ReportP(TItem& xItem);
    void AuditP(const TReadingOutcome& x);
    void LogP(const QString& sLine, bool fError = false) const;
    void StatusP(const QString& sText) const;

    std::deque<TItem> Queue_;
    QTimer xTurn_;
    std::unique_ptr<TAuditFile> xAudit_;
    bool fAuditFailed_ = false; // the last line failed (reported once until one works)
};
