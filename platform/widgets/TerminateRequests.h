#pragma once
// The requests to end the program that the system delivers outside the event loop: SIGTERM and
// SIGINT on Linux (TerminateRequestsPosix.cpp), the console's Ctrl+C, Ctrl+Break and close on
// Windows (TerminateRequestsWin.cpp); CMake picks one. The end of the desktop session arrives
// as a Qt event and is not handled here.
//
// Contract: OnRequest runs on the thread of the event loop, once or more for requests that came
// close together; no Qt code runs where the system delivers them. The requests are heard as long
// as the returned object lives; only one may live at a time.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// Starts hearing the requests; nullptr with the reason in sWhyNot where they cannot reach the
// program (which then ends the system's default way).
std::unique_ptr<QObject> xTerminateRequestsF(std::function<void()> OnRequest, QString& sWhyNot);
