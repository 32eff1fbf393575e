// The Windows way's hotkey, apart from the way's other sources: the loader's header names its
// hook handle HHOOK, as the system's header names its own, so the two never meet in one source.

#include "platform/hook/HookHotkeySource.h"
#include "platform/windows/WinDesktopWay.h"

std::unique_ptr<THotkeySource> TWinDesktopWay::xHotkeySourceF(const QString&, const QString&)
{
    return std::make_unique<THookHotkeySource>();
}
