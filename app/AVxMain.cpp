#include "app/AVxMain.h"

#include "Vx/core/VxConsole.h"
#include "platform/HostSystem.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

namespace {

TVxLogTarget& LogTarget()
{
    static TVxLogTarget Target;
    return Target;
}

void DeliverP(const QString& sText)
{
    if (LogTarget())
        LogTarget()(sText);
    else
        DebugLineP(sText);
}

} // namespace

void SetVxLogTargetP(TVxLogTarget Target)
{
    LogTarget() = std::move(Target);
}

// The channel and level are the caller's business; the program keeps one log.
void VxLogP(const QString& sText, int, int)
{
    DeliverP(sText);
}

void VxLogErrorP(const QString& sText, int, int)
{
    DeliverP(u"ERROR: "_s + sText);
}

QString sDataDirInF(const QString& sConfigHome)
{
    QString sDir = sEnsureSuffixF(QDir::cleanPath(sConfigHome), u"/"_s);
    for (const QString& sName : {u"Velmora"_s, u"tessaro"_s})
        sDir += sValidFileNameF(sName, false, u' ', false, false, false) + u'/';
    if (!QDir().mkpath(sDir))
        throw EOwnGeneral(u"Datenordner kann nicht angelegt werden: "_s + sDir);
    return sDir;
}

QString sDataDirF()
{
    return sDataDirInF(sDataRootF());
}
