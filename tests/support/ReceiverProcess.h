#pragma once
// The test receiver (tessaro-receiver, tools/receiver) as a child process of a test, and the text
// it reported so far: it prints "ready" once its field has the focus, "text <percent-encoded>"
// for every key press and "focus-lost" when the field loses the focus. Tests of every desktop
// way read it alike (Xvfb, sway, mutter).

#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <utility>

namespace TestSupport {

struct TReceiverOptions
{
    QProcessEnvironment xEnv = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM of the receiver ("wayland", "xcb"); empty keeps the environment's.
    QString sPlatform;
    int iWaitMs = 15000;
    // A wait for text ends early when the field lost the focus (keys go elsewhere then);
    // off where the focus comes and goes with a desktop's keyboard (mutter's remote desktop).
    bool fStopAtFocusLost = true;
};

class TReceiverProcess
{
public:
    explicit TReceiverProcess(TReceiverOptions xOptions = {}) : xOptions_(std::move(xOptions))
    {
        if (!xOptions_.sPlatform.isEmpty())
            xOptions_.xEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), xOptions_.sPlatform);
        xProc_.setProcessEnvironment(xOptions_.xEnv);
        xProc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&xProc_, &QProcess::readyReadStandardOutput, &xProc_, [this] { ReadP(); });
        // The program file has the system's extension where it has one (tessaro-receiver.exe).
        const QString sProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/tessaro-receiver");
        const QString sExe = sProgram + QStringLiteral(".exe");
        xProc_.start(QFileInfo::exists(sExe) ? sExe : sProgram, {});
        fStarted = xProc_.waitForStarted(10000) && fWaitForF([this] { return fReady_; }, xOptions_.iWaitMs);
    }
    ~TReceiverProcess() { StopProcessP(xProc_); }
    TReceiverProcess(const TReceiverProcess&) = delete;
    TReceiverProcess& operator=(const TReceiverProcess&) = delete;

    // Waits until at least iLength code units arrived and hands over what came.
    QString sTakeF(qsizetype iLength)
    {
        fWaitForF([&] { return sReceived_.size() >= iLength || (xOptions_.fStopAtFocusLost && fFocusLost_); },
                  xOptions_.iWaitMs);
        return std::exchange(sReceived_, QString());
    }

    // Waits until what arrived ends with sEnd and hands it over.
    QString sTakeUntilF(const QString& sEnd)
    {
        fWaitForF([&] { return sReceived_.endsWith(sEnd) || (xOptions_.fStopAtFocusLost && fFocusLost_); },
                  xOptions_.iWaitMs);
        return std::exchange(sReceived_, QString());
    }

    bool fStarted = false;
    bool fFocusLostF() const { return fFocusLost_; }

private:
    void ReadP()
    {
        sPending_ += xProc_.readAllStandardOutput();
        qsizetype iEnd;
        while ((iEnd = sPending_.indexOf('\n')) >= 0) {
            const QByteArray sLine = sPending_.left(iEnd);
            sPending_.remove(0, iEnd + 1);
            if (sLine == "ready")
                fReady_ = true;
            else if (sLine == "focus-lost")
                fFocusLost_ = true;
            else if (sLine.startsWith("text "))
                sReceived_ += QString::fromUtf8(QByteArray::fromPercentEncoding(sLine.mid(5)));
        }
    }

    TReceiverOptions xOptions_;
    QProcess xProc_;
    QByteArray sPending_;
    QString sReceived_;
    bool fReady_ = false;
    bool fFocusLost_ = false;
};

} // namespace TestSupport
