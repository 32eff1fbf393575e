#pragma once
// What the operating system answers the program about its place: the root below which the
// data folder lies, the computer's name, the user's name, and a debug line for whoever watches
// the program without a log window.
//
// Contract (every system's source, chosen in CMake, keeps it):
// - sDataRootF: an absolute folder, without a trailing "/", that need not exist yet. Linux: the
//   user's configuration folder ($XDG_CONFIG_HOME when it is an absolute path, else
//   ~/.config). Windows: the documents folder shared by all users of the machine.
// - sHostComputerNameF: the name the system gives the machine, as it gives it (Linux: the host
//   name, which may carry a domain; Windows: the computer name). Empty when it cannot say.
// - sHostUserNameF: the name of the user the program runs as; empty when the system cannot
//   say.
// - DebugLineP: one line to standard error ("tessaro: " in front) where the program has one,
//   and on Windows to the debugger's output as well, where a program without a console is
//   watched. Never raises.
// - CommandTextP: text for whoever called a command of the program (help, version, the answer
//   to a request), whole and unchanged, on standard output or standard error. Linux: the
//   locale's bytes. Windows: a windowed program started from a command line (cmd.exe,
//   PowerShell) has no standard handles; its text then goes to the console of its caller. To a
//   console as Unicode (umlauts whole whatever its code page), to a pipe or a file in the
//   system's ANSI code page. Never raises; nothing is written where there is nobody to read it.

#include <QString>

QString sDataRootF();
QString sHostComputerNameF();
QString sHostUserNameF();
void DebugLineP(const QString& sText);

enum class TCommandStream
{
    Out,
    Err
};
void CommandTextP(TCommandStream eStream, const QString& sText);
