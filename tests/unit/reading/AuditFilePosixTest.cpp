// The audit file on a full disk (Linux's /dev/full): the line is lost with a reason, never a part
// of it, and the next line after the fault is written again.

#include "app/AuditFile.h"
#include "platform/SysUtils.h"
#include "tests/support/CsvRecords.h"
#include "tests/unit/reading/AuditFileSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using TestSupport::CsvRecordsF;

TEST(AuditFile, FullDiskLeavesNoPartOfALine)
{
    QTemporaryDir xDir;
    TAuditFile xAudit(xDir.path());
    const QString sPath = xAudit.sPathF(QDate(2026, 12, 17));
    // the day's file leads to a device that answers every write with "no space left"
    ASSERT_TRUE(QFile::link(u"/dev/full"_s, sPath));
    EXPECT_THROW(xAudit.WriteP(OutcomeF(u"1"_s)), Exception);
    EXPECT_THROW(xAudit.WriteP(OutcomeF(u"2"_s)), Exception);
    // space again: the file starts with its header, whole lines only
    ASSERT_TRUE(QFile::remove(sPath));
    xAudit.WriteP(OutcomeF(u"3"_s));
    const QList<QStringList> Records = CsvRecordsF(sFileF(sPath));
    ASSERT_EQ(Records.size(), 2);
    EXPECT_EQ(Records[1][3], u"3"_s);
}

} // namespace
