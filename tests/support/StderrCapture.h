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
        // The file is written through a C stream of its own: Qt's handle of it is no file
        // descriptor on every system.
        File_.open();
        File_.close();
        xStream_ = std::fopen(QFile::encodeName(File_.fileName()).constData(), "wb");
        if (xStream_ == nullptr)
            return;
        std::fflush(stderr);
        iSaved_ = ::dup(2);
        ::dup2(::fileno(xStream_), 2);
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
        if (iSaved_ >= 0) {
            std::fflush(stderr);
            ::dup2(iSaved_, 2);
            ::close(iSaved_);
            iSaved_ = -1;
        }
        if (xStream_ != nullptr) {
            std::fclose(xStream_);
            xStream_ = nullptr;
        }
    }

    QTemporaryFile File_;
    std::FILE* xStream_ = nullptr;
    int iSaved_ = -1;
};
