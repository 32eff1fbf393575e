// A windowed program like tessaro.exe, for the test of the text for the caller: writes its
// argument to standard error the program's way and ends.

#include "platform/HostSystem.h"

#include <QString>
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR sCommandLine, int)
{
    CommandTextP(TCommandStream::Err, QString::fromWCharArray(sCommandLine) + u'\n');
    return 0;
}
