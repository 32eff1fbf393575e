#include "tests/support/TestGlue.h"

#include "Vx/GUI/VxProject.h"

#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {
QStringList& LogLines()
{
    static QStringList Lines;
    return Lines;
}
} // namespace

const QStringList& TestGlue::LogLinesF()
{
    return LogLines();
}

void TestGlue::ClearLogP()
{
    LogLines().clear();
}

QString TestGlue::sDataDirF()
{
    static QTemporaryDir Dir;
    return Dir.path() + u'/';
}

void VxLogP(const QString& sText, int, int)
{
    LogLines().append(sText);
}

void VxLogErrorP(const QString& sText, int, int)
{
    LogLines().append(u"ERROR: "_s + sText);
}

QString sDataDirF()
{
    return TestGlue::sDataDirF();
}
