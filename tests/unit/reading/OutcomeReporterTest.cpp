// The reporter of readings and requests: nothing is reported while the reading's handler runs
// (the keys come first), everything once the event loop had a turn, in the order it came, the
// window's work between the records as posted; each fate's log, status line, error state and
// fly-out; the target window named and the time zone looked up when the line is written; what is
// still queued reported when the reporter ends or the audit folder changes.

#include "app/OutcomeReporter.h"
#include "app/AuditFile.h"
#include "tests/support/CsvRecords.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using TestSupport::CsvRecordsF;

TReadingOutcome OutcomeF(const QString& sPayload, TReadingFate eFate, const QString& sReason = QString())
{
    TReadingOutcome x;
    x.xAt = QDateTime(QDate(2026, 12, 17), QTime(9, 41, 7, 123), Qt::UTC);
    x.sMac = u"AB:CD:EF:01:02:03"_s;
    x.sTopic = u"velm/AB:CD:EF:01:02:03/digimatic/value"_s;
    x.sPayload = sPayload;
    x.sTyped = eFate == TReadingFate::Typed ? sPayload : QString();
    x.eFate = eFate;
    x.sReason = sReason;
    return x;
}

// Every report as one line, in the order they came.
class OutcomeReporter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(xDir.isValid());
        xReporter = std::make_unique<TOutcomeReporter>();
        xReporter->OnLog = [this](const QString& s, bool fError) { Seen << (fError ? u"error: "_s : u"log: "_s) + s; };
        xReporter->OnStatus = [this](const QString& s) { Seen << u"status: "_s + s; };
        xReporter->OnErrorState = [this] { Seen << u"icon: error"_s; };
        xReporter->OnFlyOut = [this](const QString& s) { Seen << u"fly-out: "_s + s; };
        xReporter->OnTargetName = [this](std::uint64_t i) {
            Seen << u"named: "_s + QString::number(i);
            return u"Window %1 (receiver)"_s.arg(i);
        };
        xReporter->SetAuditDirP(xDir.path());
    }

    QStringList AuditRowsF(const QString& sDir) const
    {
        QFile x(QDir(sDir).filePath(u"tessaro-audit-2026-12-17.csv"_s));
        if (!x.open(QIODevice::ReadOnly))
            return {};
        QStringList Rows;
        const auto Records = CsvRecordsF(QString::fromUtf8(x.readAll()));
        for (qsizetype i = 1; i < Records.size(); ++i)
            Rows << Records[i].mid(1).join(u'|'); // without the time
        return Rows;
    }

    void ReportedP()
    {
        ASSERT_TRUE(TestSupport::fWaitForF([&] { return xReporter->iQueuedF() == 0; }, 5000));
    }

    QTemporaryDir xDir;
    std::unique_ptr<TOutcomeReporter> xReporter;
    QStringList Seen;
};

TEST_F(OutcomeReporter, NothingBeforeTheEventLoopsTurnThenEverythingInOrder)
{
    xReporter->PostP(OutcomeF(u"1.5"_s, TReadingFate::Typed));
    xReporter->PostP([this] { Seen << u"blink"_s; });
    xReporter->PostP(OutcomeF(u"abc"_s, TReadingFate::Refused, u"keine Zahl: abc"_s));
    xReporter->PostP(OutcomeF(u"2.5"_s, TReadingFate::Typed));
    EXPECT_TRUE(Seen.isEmpty()) << Seen.join(u'\n').toStdString();
    EXPECT_TRUE(AuditRowsF(xDir.path()).isEmpty());
    EXPECT_EQ(xReporter->iQueuedF(), 4);

    ReportedP();
    EXPECT_EQ(Seen, (QStringList{u"status: 1.5"_s, u"blink"_s, u"log: keine Zahl: abc"_s, u"status: keine Zahl: abc"_s,
                                 u"icon: error"_s, u"fly-out: keine Zahl: abc"_s, u"status: 2.5"_s}));
    const QStringList Rows = AuditRowsF(xDir.path());
    ASSERT_EQ(Rows.size(), 3);
    EXPECT_TRUE(Rows[0].contains(u"|1.5|1.5|"_s)) << Rows[0].toStdString();
    EXPECT_TRUE(Rows[1].contains(u"abgewiesen: keine Zahl: abc"_s)) << Rows[1].toStdString();
    EXPECT_TRUE(Rows[2].contains(u"|2.5|2.5|"_s)) << Rows[2].toStdString();
}

struct TFateCase
{
    TReadingFate eFate;
    QStringList Seen;
    QString sAuditEnd; // the end of the audit line's result column
};

TEST_F(OutcomeReporter, EachFateReachesItsPlaces)
{
    const QString sWhy = u"Grund"_s;
    const TFateCase Cases[] = {
        {TReadingFate::Typed, {u"status: 7.5"_s}, u"getippt"_s},
        {TReadingFate::Refused,
         {u"log: Grund"_s, u"status: Grund"_s, u"icon: error"_s, u"fly-out: Grund"_s},
         u"abgewiesen: Grund"_s},
        {TReadingFate::OwnWindow,
         {u"log: "_s + TOutcomeReporter::sOwnWindowText, u"status: "_s + TOutcomeReporter::sOwnWindowText},
         u"übersprungen: eigenes Fenster aktiv"_s},
        {TReadingFate::NoAnswer,
         {u"error: Grund"_s, u"status: Grund"_s, u"icon: error"_s, u"fly-out: Grund"_s},
         u"keine Antwort: Grund"_s},
        {TReadingFate::Retained, {}, u"übersprungen: gespeicherter Messwert (retained)"_s},
        {TReadingFate::TypingOff, {}, u"übersprungen: Tastatureingabe ausgeschaltet"_s},
        {TReadingFate::Requested, {}, u"angefordert"_s},
    };
    int iLines = 0;
    for (const TFateCase& c : Cases) {
        SCOPED_TRACE(static_cast<int>(c.eFate));
        Seen.clear();
        xReporter->PostP(OutcomeF(u"7.5"_s, c.eFate, sWhy));
        ReportedP();
        EXPECT_EQ(Seen, c.Seen);
        const QStringList Rows = AuditRowsF(xDir.path());
        ASSERT_EQ(Rows.size(), ++iLines);
        EXPECT_TRUE(Rows.back().section(u'|', 6, 6) == c.sAuditEnd) << Rows.back().toStdString();
    }

    // a late answer says so in the log; a record for the audit file only reaches nothing else
    Seen.clear();
    TReadingOutcome xLate = OutcomeF(u"7.6"_s, TReadingFate::Typed);
    xLate.fLate = true;
    xLate.iSinceRequestMs = 6250;
    xReporter->PostP(xLate);
    xReporter->PostAuditP(OutcomeF(u"0"_s, TReadingFate::Refused, u"Anforderung abgelehnt"_s));
    ReportedP();
    EXPECT_EQ(Seen.size(), 2) << Seen.join(u'\n').toStdString();
    EXPECT_TRUE(Seen.back().startsWith(u"log: Messwert 6"_s) && Seen.back().contains(u"nach Ablauf der Wartezeit"_s))
        << Seen.join(u'\n').toStdString();
    EXPECT_EQ(AuditRowsF(xDir.path()).size(), iLines + 2);
}

TEST_F(OutcomeReporter, TargetNamedAndLocalTimeTakenWhenTheLineIsWritten)
{
    std::optional<TReadingOutcome> xReported;
    xReporter->OnReported = [&](const TReadingOutcome& x) { xReported = x; };
    TReadingOutcome x = OutcomeF(u"1.5"_s, TReadingFate::Typed);
    x.iTargetWindow = 4242;
    xReporter->PostP(x);
    EXPECT_FALSE(Seen.contains(u"named: 4242"_s)) << "named before the event loop's turn";
    ReportedP();
    EXPECT_TRUE(Seen.contains(u"named: 4242"_s));
    ASSERT_TRUE(xReported);
    EXPECT_EQ(xReported->sTarget, u"Window 4242 (receiver)"_s);
    EXPECT_EQ(xReported->xAt.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(xReported->xAt.toUTC(), x.xAt) << "the instant it arrived, in local time";
    EXPECT_TRUE(AuditRowsF(xDir.path()).value(0).contains(u"|Window 4242 (receiver)|"_s));

    // a name known at once is kept, no handle is not asked for
    Seen.clear();
    x.iTargetWindow = 7;
    x.sTarget = u"Bekannt (x)"_s;
    xReporter->PostP(x);
    x.iTargetWindow = 0;
    x.sTarget.clear();
    xReporter->PostP(x);
    ReportedP();
    EXPECT_FALSE(Seen.join(u'\n').contains(u"named"_s)) << Seen.join(u'\n').toStdString();
    EXPECT_TRUE(AuditRowsF(xDir.path()).value(1).contains(u"|Bekannt (x)|"_s));
}

TEST_F(OutcomeReporter, QueuedRecordsAreWrittenWhenTheReporterEndsOrTheFolderChanges)
{
    QTemporaryDir xOther;
    ASSERT_TRUE(xOther.isValid());
    xReporter->PostP(OutcomeF(u"1.5"_s, TReadingFate::Typed));
    // taken for the first folder, written there
    xReporter->SetAuditDirP(xOther.path());
    EXPECT_EQ(AuditRowsF(xDir.path()).size(), 1);
    xReporter->PostP(OutcomeF(u"2.5"_s, TReadingFate::Typed));
    xReporter->PostP(OutcomeF(u"3.5"_s, TReadingFate::Typed));
    xReporter.reset();
    EXPECT_EQ(AuditRowsF(xOther.path()).size(), 2);
    EXPECT_EQ(Seen, (QStringList{u"status: 1.5"_s, u"status: 2.5"_s, u"status: 3.5"_s}));
}

} // namespace
