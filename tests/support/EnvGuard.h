#pragma once
// Keeps one environment variable for the time of a test: whatever the test sets or removes, the
// variable is as before (set to its old value, or unset) when the guard ends.

#include <QByteArray>
#include <QtGlobal>

class EnvGuard
{
public:
    explicit EnvGuard(const char* sName) : sName_(sName), fHad_(qEnvironmentVariableIsSet(sName)), sOld_(qgetenv(sName))
    {
    }
    ~EnvGuard()
    {
        if (fHad_)
            qputenv(sName_, sOld_);
        else
            qunsetenv(sName_);
    }
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

private:
    const char* sName_;
    bool fHad_;
    QByteArray sOld_;
};
