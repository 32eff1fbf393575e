#include "app/OutcomeReporter.h"

#include "app/AuditFile.h"
#include "platform/SysUtils.h"

#include <QLocale>

using namespace Qt::Literals::StringLiterals;

const QString TOutcomeReporter::sOwnWindowText = u"Kein Senden an eigenes Fenster"_s;

TOutcomeReporter::TOutcomeReporter(QObject* xParent) : QObject(xParent)
{
    // A timer of its own, not a posted call: it runs after the events that wait already (the
    // display server's, the broker's) have had their turn.
    xTurn_.setSingleShot(true);
    xTurn_.setInterval(0);
    connect(&xTurn_, &QTimer::timeout, this, &TOutcomeReporter::DueP);
}

TOutcomeReporter::~TOutcomeReporter()
{
    FlushP();
}

void TOutcomeReporter::PostP(const TReadingOutcome& x)
{
    Queue_.push_back(TItem{x, false, {}});
    xTurn_.start();
}

void TOutcomeReporter::PostAuditP(const TReadingOutcome& x)
{
    Queue_.push_back(TItem{x, true, {}});
    xTurn_.start();
}

void TOutcomeReporter::PostP(std::function<void()> Work)
{
    Queue_.push_back(TItem{{}, false, std::move(Work)});
    xTurn_.start();
}

void TOutcomeReporter::DueP()
{
    FlushP();
}

void TOutcomeReporter::FlushP()
{
    xTurn_.stop();
    // A report may post again (a status line that ends in a new record): those follow in order.
    while (!Queue_.empty()) {
        TItem xItem = std::move(Queue_.front());
        Queue_.pop_front();
        ReportP(xItem);
    }
}

void TOutcomeReporter::SetAuditDirP(const QString& sDir)
{
    if (xAudit_ != nullptr && xAudit_->sDirF() == sDir)
        return;
    // The lines of the records before the change belong to the folder they were taken for.
    FlushP();
    xAudit_ = std::make_unique<TAuditFile>(sDir);
    fAuditFailed_ = false;
}

void TOutcomeReporter::SetAuditOffP()
{
    FlushP();
    xAudit_.reset();
    fAuditFailed_ = false;
}

void TOutcomeReporter::LogP(const QString& sLine, bool fError) const
{
    if (OnLog)
        OnLog(sLine, fError);
}

void TOutcomeReporter::StatusP(const QString& sText) const
{
    if (OnStatus)
        OnStatus(sText);
}

void TOutcomeReporter::ReportP(TItem& xItem)
{
    if (xItem.Work) {
        xItem.Work();
        return;
    }
    TReadingOutcome& x = xItem.x;
    // The time zone is looked up here (a file read), not on the reading's way to the keys.
    x.xAt = x.xAt.toLocalTime();
    if (x.sTarget.isEmpty() && x.iTargetWindow != 0 && OnTargetName)
        x.sTarget = OnTargetName(x.iTargetWindow);
    if (!xItem.fAuditOnly) {
        const auto Problem = [this](const QString& sText, bool fError) {
            LogP(sText, fError);
            StatusP(sText);
            if (OnErrorState)
                OnErrorState();
            if (OnFlyOut)
                OnFlyOut(sText);
        };
        switch (x.eFate) {
        case TReadingFate::Typed:
            StatusP(x.sTyped);
            break;
        case TReadingFate::Refused:
            Problem(x.sReason, false);
            break;
        case TReadingFate::OwnWindow:
            LogP(sOwnWindowText);
            StatusP(sOwnWindowText);
            break;
        case TReadingFate::NoAnswer:
            Problem(x.sReason, true);
            break;
        case TReadingFate::Retained:
        case TReadingFate::TypingOff:
        case TReadingFate::Requested:
            break;
        }
        if (x.fLate)
            LogP(u"Messwert %1 s nach der Anforderung eingetroffen, nach Ablauf der Wartezeit"_s.arg(
                QLocale().toString(x.iSinceRequestMs / 1000.0, 'f', 1)));
    }
    AuditP(x);
    if (OnReported)
        OnReported(x);
}

void TOutcomeReporter::AuditP(const TReadingOutcome& x)
{
    // Its failure costs the line, with a log and status line once until it works again.
    if (xAudit_ == nullptr)
        return;
    try {
        xAudit_->WriteP(x);
        if (fAuditFailed_) {
            fAuditFailed_ = false;
            LogP(u"Protokolldatei wird wieder geschrieben: "_s + xAudit_->sPathF(x.xAt.date()));
        }
    } catch (const Exception& e) {
        if (!fAuditFailed_) {
            fAuditFailed_ = true;
            const QString sLine = u"Protokolldatei nicht geschrieben: "_s + e.Message();
            LogP(sLine, true);
            StatusP(sLine);
        }
    }
}
