// The Windows way joins the desktop backends: every Windows session has it.

#include "platform/windows/WinDesktopWay.h"

namespace {

const TDesktopBackendRegistration xWindowsBackend(TDesktopBackend{
    QStringLiteral("windows"), 100,
    [](const TSessionInfo&, QString&) -> std::unique_ptr<TDesktopWay> { return std::make_unique<TWinDesktopWay>(); }});

} // namespace
