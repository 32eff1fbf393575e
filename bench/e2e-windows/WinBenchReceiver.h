#pragma once
// The receiving window of the Windows end-to-end benchmark: a plain Win32 window whose EDIT
// control has the keyboard focus, in a thread of its own with its own message loop, so that what
// arrives is what the system's loop made of the keys (TranslateMessage on the window's keyboard
// layout) with no toolkit in between, and the stamps do not wait for the benchmark's own thread.
// The edit control stamps the WM_CHAR of every Enter with QueryPerformanceCounter before anything
// else, then hands over the characters that came before it and the control's text, and empties
// the control for the next reading. One receiver per process.

#include <windows.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

// One reading as it arrived: the characters of WM_CHAR before the Enter, the edit control's text
// at the Enter and the moment of the Enter (QueryPerformanceCounter ticks).
struct TArrival
{
    std::wstring sKeys;
    std::wstring sField;
    LONGLONG iTicks = 0;
};

class TWinBenchReceiver
{
public:
    TWinBenchReceiver();
    ~TWinBenchReceiver();
    TWinBenchReceiver(const TWinBenchReceiver&) = delete;
    TWinBenchReceiver& operator=(const TWinBenchReceiver&) = delete;

    // Opens the window in its thread and asks for the foreground and the focus; false with the
    // reason in sError_ when the window cannot be made.
    bool fStartF();
    // True once the window is in front and its edit control has the keyboard focus; asks for
    // both again while it waits, up to iTimeoutMs.
    bool fInFrontF(int iTimeoutMs);
    // Waits up to iTimeoutMs for the next Enter; false when none came.
    bool fNextF(TArrival& xArrival, int iTimeoutMs);
    // Forgets what arrived outside a reading; returns how many Enters that were.
    int iDropF();
    // How often the edit control lost the focus since the start.
    int iFocusLossesF() const { return iFocusLosses_.load(); }
    const std::wstring& sErrorF() const { return sError_; }

private:
    static LRESULT CALLBACK WindowProcF(HWND xWindow, UINT iMsg, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK EditProcF(HWND xWindow, UINT iMsg, WPARAM wParam, LPARAM lParam);
    void ThreadP();
    void ToFrontP();

    static TWinBenchReceiver* xThe_;
    std::thread xThread_;
    HANDLE xCreated_ = nullptr;
    HANDLE xArrived_ = nullptr;
    HWND xWindow_ = nullptr;
    HWND xEdit_ = nullptr;
    WNDPROC xEditProc_ = nullptr;
    DWORD iThreadId_ = 0;
    std::wstring sKeys_; // the window thread's alone
    std::mutex xLock_;
    std::deque<TArrival> Arrivals_;
    std::atomic<int> iFocusLosses_{0};
    // BENCH_E2E_TRACE set: every key message of the edit control on standard error.
    bool fTrace_ = false;
    std::wstring sError_;
};
