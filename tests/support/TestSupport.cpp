#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QVariant>
#include <gtest/gtest.h>

namespace TestSupport {

bool fWaitForF(const std::function<bool()>& fCond, int iTimeoutMs)
{
    QDeadlineTimer xDeadline(iTimeoutMs);
    while (!fCond()) {
        if (xDeadline.hasExpired())
            return fCond();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!fCond())
            QThread::usleep(200);
    }
    return true;
}

quint16 iFreeTcpPortF()
{
    QTcpServer xServer;
    if (!xServer.listen(QHostAddress::LocalHost, 0))
        return 0;
    return xServer.serverPort();
}

QString sTakeOutputF(QProcess& xProc)
{
    QString sOutput = xProc.property("tessaroOutput").toString();
    xProc.setProperty("tessaroOutput", QString());
    if (xProc.isOpen())
        sOutput += QString::fromLocal8Bit(xProc.readAll());
    return sOutput;
}

bool fStartAndWaitForLineF(QProcess& xProc, const QString& sProgram, const QStringList& Args, const QString& sReadyText,
                           int iTimeoutMs)
{
    xProc.setProcessChannelMode(QProcess::MergedChannels);
    xProc.start(sProgram, Args);
    if (!xProc.waitForStarted(iTimeoutMs)) {
        ADD_FAILURE() << "cannot start " << sProgram.toStdString() << ": " << xProc.errorString().toStdString();
        return false;
    }
    QString sOutput;
    const bool fReady = fWaitForF(
        [&] {
            sOutput += QString::fromLocal8Bit(xProc.readAll());
            return sOutput.contains(sReadyText) || xProc.state() == QProcess::NotRunning;
        },
        iTimeoutMs);
    xProc.setProperty("tessaroOutput", sOutput);
    if (!fReady || !sOutput.contains(sReadyText)) {
        ADD_FAILURE() << sProgram.toStdString() << " did not print \"" << sReadyText.toStdString()
                      << "\"; output so far:\n"
                      << sOutput.toStdString();
        return false;
    }
    return true;
}

TRun RunF(const QString& sProgram, const QStringList& Args, int iTimeoutMs)
{
    QProcess xProc;
    xProc.start(sProgram, Args);
    TRun x;
    if (!xProc.waitForStarted(iTimeoutMs) || !xProc.waitForFinished(iTimeoutMs)) {
        ADD_FAILURE() << sProgram.toStdString() << " did not run to its end: " << xProc.errorString().toStdString();
        StopProcessP(xProc);
        return x;
    }
    x.iExit = xProc.exitStatus() == QProcess::NormalExit ? xProc.exitCode() : -1;
    x.sOut = QString::fromUtf8(xProc.readAllStandardOutput());
    x.sErr = QString::fromUtf8(xProc.readAllStandardError());
    return x;
}

void StopProcessP(QProcess& xProc, int iGraceMs)
{
    if (xProc.state() == QProcess::NotRunning)
        return;
    xProc.terminate();
    if (!xProc.waitForFinished(iGraceMs)) {
        xProc.kill();
        xProc.waitForFinished(iGraceMs);
    }
}

} // namespace TestSupport
