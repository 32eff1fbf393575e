#include "bench/e2e-windows/WinBenchReceiver.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>

TWinBenchReceiver* TWinBenchReceiver::xThe_ = nullptr;

TWinBenchReceiver::TWinBenchReceiver()
    : xCreated_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), xArrived_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      fTrace_(std::getenv("BENCH_E2E_TRACE") != nullptr)
{
    xThe_ = this;
}

TWinBenchReceiver::~TWinBenchReceiver()
{
    if (xThread_.joinable()) {
        if (xWindow_ != nullptr)
            PostMessageW(xWindow_, WM_CLOSE, 0, 0);
        else
            PostThreadMessageW(iThreadId_, WM_QUIT, 0, 0);
        xThread_.join();
    }
    CloseHandle(xCreated_);
    CloseHandle(xArrived_);
    xThe_ = nullptr;
}

bool TWinBenchReceiver::fStartF()
{
    xThread_ = std::thread([this] { ThreadP(); });
    WaitForSingleObject(xCreated_, INFINITE);
    return xWindow_ != nullptr && xEdit_ != nullptr;
}

void TWinBenchReceiver::ThreadP()
{
    iThreadId_ = GetCurrentThreadId();
    const HINSTANCE xInstance = GetModuleHandleW(nullptr);
    WNDCLASSW xClass{};
    xClass.lpfnWndProc = WindowProcF;
    xClass.hInstance = xInstance;
    xClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    xClass.lpszClassName = L"TessaroBenchReceiver";
    if (RegisterClassW(&xClass) == 0) {
        sError_ = L"RegisterClassW failed";
        SetEvent(xCreated_);
        return;
    }
    xWindow_ = CreateWindowExW(0, xClass.lpszClassName, L"bench_e2e_windows", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40,
                               480, 240, nullptr, nullptr, xInstance, nullptr);
    if (xWindow_ != nullptr)
        xEdit_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                                 WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL, 0, 0, 480, 240,
                                 xWindow_, nullptr, xInstance, nullptr);
    if (xEdit_ == nullptr) {
        sError_ = L"CreateWindowExW failed";
        SetEvent(xCreated_);
        return;
    }
    xEditProc_ =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(xEdit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditProcF)));
    ToFrontP();
    SetEvent(xCreated_);
    MSG xMsg;
    while (GetMessageW(&xMsg, nullptr, 0, 0) > 0) {
        TranslateMessage(&xMsg);
        DispatchMessageW(&xMsg);
    }
}

void TWinBenchReceiver::ToFrontP()
{
    SetForegroundWindow(xWindow_);
    SetFocus(xEdit_);
}

bool TWinBenchReceiver::fInFrontF(int iTimeoutMs)
{
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(iTimeoutMs);
    for (;;) {
        GUITHREADINFO xInfo{};
        xInfo.cbSize = sizeof(xInfo);
        if (GetForegroundWindow() == xWindow_ && GetGUIThreadInfo(iThreadId_, &xInfo) && xInfo.hwndFocus == xEdit_)
            return true;
        if (std::chrono::steady_clock::now() >= tEnd)
            return false;
        // SetFocus works only in the window's own thread: the window asks for both on WM_APP.
        PostMessageW(xWindow_, WM_APP, 0, 0);
        Sleep(100);
    }
}

bool TWinBenchReceiver::fNextF(TArrival& xArrival, int iTimeoutMs)
{
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(iTimeoutMs);
    for (;;) {
        {
            const std::lock_guard<std::mutex> xHold(xLock_);
            if (!Arrivals_.empty()) {
                xArrival = std::move(Arrivals_.front());
                Arrivals_.pop_front();
                return true;
            }
        }
        const auto iLeftMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(tEnd - std::chrono::steady_clock::now());
        if (iLeftMs.count() <= 0)
            return false;
        WaitForSingleObject(xArrived_, static_cast<DWORD>(iLeftMs.count()));
    }
}

int TWinBenchReceiver::iDropF()
{
    const std::lock_guard<std::mutex> xHold(xLock_);
    const int iDropped = static_cast<int>(Arrivals_.size());
    Arrivals_.clear();
    return iDropped;
}

LRESULT CALLBACK TWinBenchReceiver::WindowProcF(HWND xWindow, UINT iMsg, WPARAM wParam, LPARAM lParam)
{
    TWinBenchReceiver* x = xThe_;
    switch (iMsg) {
    case WM_SIZE:
        if (x != nullptr && x->xEdit_ != nullptr)
            MoveWindow(x->xEdit_, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && x != nullptr && x->xEdit_ != nullptr)
            SetFocus(x->xEdit_);
        return 0;
    case WM_APP:
        if (x != nullptr)
            x->ToFrontP();
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(xWindow, iMsg, wParam, lParam);
    }
}

LRESULT CALLBACK TWinBenchReceiver::EditProcF(HWND xWindow, UINT iMsg, WPARAM wParam, LPARAM lParam)
{
    TWinBenchReceiver* x = xThe_;
    if (x->fTrace_ && (iMsg == WM_KEYDOWN || iMsg == WM_KEYUP || iMsg == WM_CHAR || iMsg == WM_SYSKEYDOWN))
        std::fprintf(stderr, "edit: message %#x, wParam %#llx, lParam %#llx\n", iMsg,
                     static_cast<unsigned long long>(wParam), static_cast<unsigned long long>(lParam));
    switch (iMsg) {
    case WM_CHAR:
        if (wParam == L'\r') {
            // The stamp first: whatever the window does after it is not the reading's time.
            LARGE_INTEGER tNow;
            QueryPerformanceCounter(&tNow);
            std::array<wchar_t, 256> Field{};
            const int n = GetWindowTextW(xWindow, Field.data(), static_cast<int>(Field.size()));
            TArrival xArrival{std::move(x->sKeys_), std::wstring(Field.data(), static_cast<size_t>(n)), tNow.QuadPart};
            x->sKeys_.clear();
            SetWindowTextW(xWindow, L"");
            {
                const std::lock_guard<std::mutex> xHold(x->xLock_);
                x->Arrivals_.push_back(std::move(xArrival));
            }
            SetEvent(x->xArrived_);
            return 0;
        }
        x->sKeys_ += static_cast<wchar_t>(wParam);
        break;
    case WM_KILLFOCUS:
        ++x->iFocusLosses_;
        break;
    default:
        break;
    }
    return CallWindowProcW(x->xEditProc_, xWindow, iMsg, wParam, lParam);
}
