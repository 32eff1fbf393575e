// The seam of platform/InstanceService.h answered on the session bus (Linux).

#include "platform/InstanceService.h"
#include "platform/dbus/SessionService.h"

std::unique_ptr<TInstanceService> xInstanceServiceF()
{
    return std::make_unique<TSessionService>(QDBusConnection::sessionBus());
}

int iRequestReadingF(QString& sMessage)
{
    return iBusRequestReadingF(QDBusConnection::sessionBus(), sMessage);
}
