#pragma once
// Routines every program that uses the framework supplies (the program: app/AVxMain.cpp; the
// tests: tests/support/TestGlue.cpp). The framework calls them by name for its log lines and
// its data folder.

#include <QString>

// Hands sText to the main window's log. The two numbers are the caller's channel and level;
// the program ignores them (the framework passes -1 and 3, or 0 and 2).
void VxLogP(const QString& sText, int iChannel = -1, int iLevel = 3);

// The same with "ERROR: " in front of the text.
void VxLogErrorP(const QString& sText, int iChannel = -1, int iLevel = 3);

// The program's data folder, created with all missing parents; ends with "/".
QString sDataDirF();
