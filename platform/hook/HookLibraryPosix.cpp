#include "platform/hook/HookLibrary.h"

#include <QFile>

#include <dlfcn.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QString sDlErrorF()
{
    const char* sError = dlerror();
    return sError ? QString::fromLocal8Bit(sError) : u"unknown error"_s;
}

} // namespace

void* xHookLibraryOpenF(const QString& sFileName, QString& sError)
{
    dlerror();
    void* xLibrary = dlopen(QFile::encodeName(sFileName).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!xLibrary)
        sError = sDlErrorF();
    return xLibrary;
}

void* xHookLibraryExportF(void* xLibrary, const char* sName, QString& sError)
{
    dlerror();
    void* xAddress = dlsym(xLibrary, sName);
    if (!xAddress)
        sError = sDlErrorF();
    return xAddress;
}

void HookLibraryCloseP(void* xLibrary)
{
    dlclose(xLibrary);
}
