#pragma once
// Catches what the process writes to standard error (file descriptor 2, so lines of C and Qt
// alike) from construction until sTextF or destruction, for tests of debug-output lines.

#include <QFile>
#include <QString>
#include <QTemporaryFile>
#include <cstdio>
#include <unistd.h>

class TStderrCapture
{
public:
    TStderrCapture()
    {
        File_.open();
        std::fflush(stderr);
        iSaved_ = ::dup(2);
        ::dup2(File_.handle(), 2);
    }
    ~TStderrCapture() { RestoreP(); }
    TStderrCapture(const TStderrCapture&) = delete;
    TStderrCapture& operator=(const TStderrCapture&) = delete;

    // Ends the capture and returns what was written.
    QString sTextF()
    {
        RestoreP();
        QFile f(File_.fileName());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    void RestoreP()
    {
        if (iSaved_ < 0)
            return;
        std::fflush(stderr);
        ::dup2(iSaved_, 2);
        ::close(iSaved_);
        iSaved_ = -1;
    }

    QTemporaryFile File_;
    int iSaved_ = -1;
};
