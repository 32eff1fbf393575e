#pragma once
// The program's visual styles: Qt style sheets of ours, built into the program under their
// names (resource ":/styles/<name>.qss").

#include <QString>

class QApplication;

// Applies the style sName to xApp. Raises EOwnGeneral when the program has no style of that
// name.
void StyleApplyP(QApplication& xApp, const QString& sName);
