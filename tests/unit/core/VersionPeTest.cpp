// Version text of another project's program, which has a version resource of its own (Windows).

#include "Vx/core/VxConsoleWin.h"
#include "tests/unit/core/VersionFileFixture.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST_F(VersionFileTest, OtherProgramsGiveTheFallback)
{
    // The system's own library carries a version resource, of another product.
    const QString sKernel = QDir(qEnvironmentVariable("SystemRoot")).filePath(u"system32/kernel32.dll"_s);
    ASSERT_TRUE(QFileInfo::exists(sKernel)) << sKernel.toStdString();
    ExpectNoVersionP(sKernel);
}
