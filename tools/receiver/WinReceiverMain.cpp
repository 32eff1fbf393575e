// tessaro-receiver for Windows: a plain Win32 window whose edit control takes the keyboard focus
// and reports every character it receives, with the lines of the other receivers (the tests read
// them alike). Plain Win32, so that what arrives is what the system's own message loop made of
// the keys (TranslateMessage on the receiver's keyboard layout), with no toolkit in between.
//
// Standard output, one line each, flushed at once:
//   ready                 the window is in front and the edit control has the focus (again
//                         after every focus-lost)
//   text <percent-encoded UTF-8>   one character (WM_CHAR; "text %0D" for Enter, "%09" for Tab)
//   focus-lost            the edit control lost the focus
//   end                   the received text ended with the --end marker (the program quits)
// Arguments: --end TEXT (quit once the received text ends with TEXT), --title TEXT (the window's
// title, "Tessaro Empfänger" by default).

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>

namespace {

HWND xEdit = nullptr;
WNDPROC xEditProc = nullptr;
std::wstring sReceived;
std::wstring sEnd;

void LineP(const std::string& s)
{
    std::fputs(s.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string sPercentEncodedF(const std::wstring& s)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
    std::string sUtf8(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), sUtf8.data(), n, nullptr, nullptr);
    static const char Hex[] = "0123456789ABCDEF";
    std::string sOut;
    for (const char ch : sUtf8) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            sOut += static_cast<char>(c);
        } else {
            sOut += '%';
            sOut += Hex[c >> 4];
            sOut += Hex[c & 15];
        }
    }
    return sOut;
}

LRESULT CALLBACK EditProcF(HWND xWindow, UINT iMsg, WPARAM wParam, LPARAM lParam)
{
    switch (iMsg) {
    case WM_CHAR: {
        // A character split into two UTF-16 units arrives as two messages; each is reported.
        const std::wstring s(1, static_cast<wchar_t>(wParam));
        LineP("text " + sPercentEncodedF(s));
        sReceived += s;
        if (!sEnd.empty() && sReceived.size() >= sEnd.size() &&
            sReceived.compare(sReceived.size() - sEnd.size(), sEnd.size(), sEnd) == 0) {
            LineP("end");
            PostQuitMessage(0);
        }
        // Enter empties the field, as in the other receivers; the text stays recorded.
        if (wParam == L'\r') {
            SetWindowTextW(xWindow, L"");
            return 0;
        }
        break;
    }
    case WM_SETFOCUS:
        // Again at every return of the focus, so that a test sees the window back in front.
        LineP("ready");
        break;
    case WM_KILLFOCUS:
        LineP("focus-lost");
        break;
    default:
        break;
    }
    return CallWindowProcW(xEditProc, xWindow, iMsg, wParam, lParam);
}

LRESULT CALLBACK WindowProcF(HWND xWindow, UINT iMsg, WPARAM wParam, LPARAM lParam)
{
    switch (iMsg) {
    case WM_SIZE:
        if (xEdit != nullptr)
            MoveWindow(xEdit, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && xEdit != nullptr)
            SetFocus(xEdit);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(xWindow, iMsg, wParam, lParam);
    }
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    std::wstring sTitle = L"Tessaro Empf\u00e4nger";
    for (int i = 1; i < argc; ++i) {
        const std::wstring sArg = argv[i];
        if (sArg == L"--end" && i + 1 < argc) {
            sEnd = argv[++i];
        } else if (sArg == L"--title" && i + 1 < argc) {
            sTitle = argv[++i];
        } else {
            std::fputs("usage: tessaro-receiver [--end TEXT] [--title TEXT]\n", stderr);
            return 2;
        }
    }
    // Lines end in "\n" alone, as the other receivers write them (no CRLF of text mode).
    _setmode(_fileno(stdout), _O_BINARY);
    const HINSTANCE xInstance = GetModuleHandleW(nullptr);
    WNDCLASSW xClass{};
    xClass.lpfnWndProc = WindowProcF;
    xClass.hInstance = xInstance;
    xClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(32512))); // IDC_ARROW
    xClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    xClass.lpszClassName = L"TessaroReceiver";
    if (RegisterClassW(&xClass) == 0)
        return 1;
    const HWND xWindow = CreateWindowExW(0, xClass.lpszClassName, sTitle.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40,
                                         40, 480, 240, nullptr, nullptr, xInstance, nullptr);
    if (xWindow == nullptr)
        return 1;
    xEdit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                            WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL, 0, 0,
                            480, 240, xWindow, nullptr, xInstance, nullptr);
    if (xEdit == nullptr)
        return 1;
    xEditProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(xEdit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditProcF)));
    SetForegroundWindow(xWindow);
    SetFocus(xEdit);
    MSG xMsg;
    while (GetMessageW(&xMsg, nullptr, 0, 0) > 0) {
        TranslateMessage(&xMsg);
        DispatchMessageW(&xMsg);
    }
    return 0;
}
