#pragma once
// The program's answers to the framework's project routines (Vx/GUI/VxProject.h): log lines go
// to the main window's log, the data folder lies below the system's data root
// (platform/HostSystem.h: on Linux the user's configuration folder).

#include "Vx/GUI/VxProject.h"

#include <QString>
#include <functional>

// Where VxLogP and VxLogErrorP deliver: the main window's LogP while it exists. Without a
// target (before the main window exists, after it is gone) a line goes to the system's debug
// line (standard error, on Windows the debugger's output as well), so that a start-up error is
// not lost. An empty function removes the target.
using TVxLogTarget = std::function<void(const QString& sText)>;
void SetVxLogTargetP(TVxLogTarget Target);

// The data folder below the folder sConfigHome: sConfigHome/Velmora/tessaro/,
// each folder name cleaned as a file name; created with all missing parents. Ends with "/".
// Raises EOwnGeneral when the folder cannot be created.
QString sDataDirInF(const QString& sConfigHome);
