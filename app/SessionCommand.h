#pragma once
// The command line before the window, and one Tessaro per session: `tessaro --request-reading`
// and a second start reach the running program through the system's way
// (platform/InstanceService.h; CMake picks the backend).

#include "platform/InstanceService.h"

#include <optional>

// The command line before any window: --help, --version and --request-reading end the program
// here (the returned exit code; no display is needed), anything else starts it (nothing; the
// options of Qt's own are left to the application object).
std::optional<int> iCommandLineF(int argc, char** argv);

// One Tessaro per session, right after the application object is made and before the hook
// library is loaded or the broker connected: when another Tessaro runs in this session, asks
// it to show its window, says so on standard error and returns the exit code. Nothing when
// this program goes on (it then owns the name, or nothing guards: xService's sNoGuardWhyF says
// why, and it is written to standard error).
std::optional<int> iSecondStartF(TInstanceService& xService);
