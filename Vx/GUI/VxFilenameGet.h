#pragma once
// Asking the user for the name of a file to write.

#include <QString>

class QFileDialog;

// A file name chosen in a save dialog. The dialog is created on first use and kept for the
// whole run, so it remembers the last folder and name; a non-empty sInitialDir becomes its
// folder. No filter and no default extension. Cancelling raises EAbort (platform/widgets/
// Application.h), which ends the calling action without a message.
QString sFileSaveNameF(const QString& sInitialDir = QString());

// The dialog sFileSaveNameF shows (created when needed); for callers that want to look at it.
QFileDialog* xFileSaveDialogF();
