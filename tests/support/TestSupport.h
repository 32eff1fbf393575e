#pragma once
// Helpers shared by the test executables: waiting for conditions on a running event loop,
// free loopback ports, child processes that announce readiness.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

namespace TestSupport {

// Runs the Qt event loop until fCond() is true or iTimeoutMs has passed; returns fCond().
bool fWaitForF(const std::function<bool()>& fCond, int iTimeoutMs = 5000);

// A TCP port on 127.0.0.1 that was free a moment ago.
quint16 iFreeTcpPortF();

// Starts sProgram and waits until a line of its standard output or error contains sReadyText.
// The output read so far is kept in the process' property "tessaroOutput". Fails the test
// (and returns false) on time-out or early exit.
bool fStartAndWaitForLineF(QProcess& xProc, const QString& sProgram, const QStringList& Args, const QString& sReadyText,
                           int iTimeoutMs = 10000);

// The output of xProc not taken yet: what fStartAndWaitForLineF kept, then what can be read now.
QString sTakeOutputF(QProcess& xProc);

// What a program that ran to its end left behind.
struct TRun
{
    int iExit = -1; // -1: did not start, did not end in time, or crashed
    QString sOut;
    QString sErr;
};

// Runs sProgram to its end (at most iTimeoutMs) and returns its exit code and output. A program
// that cannot start or does not end in time fails the test.
TRun RunF(const QString& sProgram, const QStringList& Args, int iTimeoutMs = 20000);

// True when sProgram ran and exited with 0.
inline bool fRunF(const QString& sProgram, const QStringList& Args, int iTimeoutMs = 20000)
{
    return RunF(sProgram, Args, iTimeoutMs).iExit == 0;
}

// Ends a child process: terminate, then kill after iGraceMs.
void StopProcessP(QProcess& xProc, int iGraceMs = 3000);

// sText with every "\n" as the line end that the program's text files have on this system: "\n"
// on Linux (TestSupportPosix.cpp), "\r\n" on Windows (TestSupportWin.cpp).
QByteArray SystemLinesF(const QByteArray& sText);

// Linux only (TestSupportPosix.cpp), for the cases of permissions that only Linux has:
// True when this program runs as root, which passes every permission check.
bool fRootF();

// Runs the current case of this test executable again in a child that has given up root for the
// unprivileged user 65534 ("nobody"), and fails with the child's output unless the case ran and
// passed there (a skip there is a failure here). The child's temporary folders (TMPDIR, HOME) are
// a folder of its own, since root's may be closed to it; it writes no report of this run.
void RunAsUnprivilegedP(int iTimeoutMs = 60000);

} // namespace TestSupport
