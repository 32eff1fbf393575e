#pragma once
// Facts about the environment that the program shows or sends: the version of the program
// file and the computer name.
//
// The version is the project version the build compiles in. Every program that links this
// unit also carries it in its file, as its system keeps versions (platform/version/FileVersion.h:
// an ELF section on Linux, the version resource on Windows), so that the version of another file
// of ours can be read as well. None of these routines raises.

#include <QString>
#include <QtGlobal>

// The four version numbers of sFile, or of the running program when sFile is empty. False
// when the file cannot be read or carries no version of ours (the numbers are then
// undefined).
bool fFileVersionF(quint16& wMajor, quint16& wMinor, quint16& wRelease, quint16& wBuild,
                   const QString& sFile = QString());

// "V" and the four numbers: side by side when every number is at most 9 (V1100), separated
// by "." otherwise (V1.0.0.12).
QString sVersionTextF(quint16 wMajor, quint16 wMinor, quint16 wRelease, quint16 wBuild);

// The version text of sFile (empty: the running program); "V????" when there is none.
QString sVersionF(const QString& sFile = QString());

// The system's name of the computer (platform/HostSystem.h) up to its first dot; "?" when
// there is none.
QString sComputerNameF();
// The part of sHostName before its first dot; "?" when that is empty.
QString sComputerNameFromHostF(const QString& sHostName);
