#pragma once
// The console control handler of TerminateRequestsWin.cpp as the system calls it, on a thread of
// its own: true where the request was taken (the event loop is told; on the console's close only
// once the program has ended, or after the wait the system allows), false where the system's
// default handler is to act (nobody hears the requests). For the tests that play the system's
// part: a console's close cannot be caused by a program.
bool fConsoleControlHandledF(unsigned long iEvent);
