#pragma once
// The framework's project routines for tests: log lines are recorded, the data folder is a
// temporary folder of the test process.

#include <QString>
#include <QStringList>

namespace TestGlue {

// Every line given to VxLogP or VxLogErrorP since the last ClearLogP, in order ("ERROR: " in
// front of the error lines).
const QStringList& LogLinesF();
void ClearLogP();

// The folder sDataDirF returns (created on first use, removed at process end).
QString sDataDirF();

} // namespace TestGlue
