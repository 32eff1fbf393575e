// The seam of platform/InstanceService.h answered on a local socket of the user's own
// (Windows: a named pipe).

#include "platform/HostSystem.h"
#include "platform/InstanceService.h"
#include "platform/localsocket/LocalInstance.h"

std::unique_ptr<TInstanceService> xInstanceServiceF()
{
    return std::make_unique<TLocalInstanceService>(sLocalServerNameF(sHostUserNameF()));
}

int iRequestReadingF(QString& sMessage)
{
    return iLocalRequestReadingF(sLocalServerNameF(sHostUserNameF()), sMessage);
}
