#pragma once
// The version that a program file of ours carries, read back from any file. Each system keeps it
// in its own way; CMake picks the source:
// - Linux (FileVersionElf.cpp): the ELF section "tessaro_version", a block of a magic and the
//   four numbers, which every program that links this unit carries.
// - Windows (FileVersionPe.cpp): the program's version resource (cmake/Windows.cmake gives one
//   to every program): its file version, where its product name is "tessaro".
// None of these routines raises.

#include <QString>
#include <QtGlobal>

// The four numbers (major, minor, release, build) of sFile into aw; false when the file cannot be
// read or carries no version of ours (aw is then undefined).
bool fReadFileVersionF(const QString& sFile, quint16 (&aw)[4]);
