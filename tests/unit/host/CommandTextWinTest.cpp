// The text for the caller of a command on Windows: German text reaches a console whole, the
// console of the caller of a windowed program too (which has no standard handles of its own),
// and a pipe gets the system's ANSI code page.

#include "platform/HostSystem.h"

#include <QString>
#include <gtest/gtest.h>
#include <string>
#include <windows.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString csGerman = u"tessaro: Tessaro läuft in dieser Sitzung nicht. Größe ±0,5 µm"_s;

// A console of the test's own, empty; its screen's first line read back. Wine makes a console
// with a screen only where it has a display (the test runs under Xvfb).
class ConsoleText : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::FreeConsole();
        ASSERT_TRUE(::AllocConsole()) << "no console for the test, error " << ::GetLastError();
        hScreen_ = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(hScreen_, INVALID_HANDLE_VALUE);
    }
    void TearDown() override
    {
        if (hScreen_ != INVALID_HANDLE_VALUE)
            ::CloseHandle(hScreen_);
        ::FreeConsole();
    }

    QString sFirstLineF() const
    {
        std::wstring sCells(200, L' ');
        DWORD iRead = 0;
        ::ReadConsoleOutputCharacterW(hScreen_, sCells.data(), static_cast<DWORD>(sCells.size()), COORD{0, 0}, &iRead);
        return QString::fromWCharArray(sCells.data(), static_cast<qsizetype>(iRead)).trimmed();
    }

    HANDLE hScreen_ = INVALID_HANDLE_VALUE;
};

TEST_F(ConsoleText, GermanTextReachesTheConsoleWhole)
{
    const HANDLE hErr = ::GetStdHandle(STD_ERROR_HANDLE);
    ::SetStdHandle(STD_ERROR_HANDLE, hScreen_);
    CommandTextP(TCommandStream::Err, csGerman + u'\n');
    ::SetStdHandle(STD_ERROR_HANDLE, hErr);
    EXPECT_EQ(sFirstLineF(), csGerman);
}

TEST_F(ConsoleText, AWindowedProgramWritesToTheConsoleOfItsCaller)
{
    // Started the way cmd.exe starts a windowed program: no standard handles, no console.
    std::wstring sCommand =
        L"\"" + QString::fromUtf8(TESSARO_CALLER_PROGRAM).toStdWString() + L"\" " + csGerman.toStdWString();
    STARTUPINFOW Info{};
    Info.cb = sizeof(Info);
    Info.dwFlags = STARTF_USESTDHANDLES; // all three nullptr
    PROCESS_INFORMATION Process{};
    ASSERT_TRUE(
        ::CreateProcessW(nullptr, sCommand.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &Info, &Process))
        << "error " << ::GetLastError();
    ::WaitForSingleObject(Process.hProcess, 30000);
    DWORD iExit = 1;
    ::GetExitCodeProcess(Process.hProcess, &iExit);
    ::CloseHandle(Process.hThread);
    ::CloseHandle(Process.hProcess);
    EXPECT_EQ(iExit, 0u);
    EXPECT_EQ(sFirstLineF(), csGerman);
}

TEST(CommandText, APipeGetsTheAnsiCodePage)
{
    HANDLE hRead = nullptr;
    HANDLE hWrite = nullptr;
    ASSERT_TRUE(::CreatePipe(&hRead, &hWrite, nullptr, 0));
    HANDLE hOut = ::GetStdHandle(STD_OUTPUT_HANDLE);
    ::SetStdHandle(STD_OUTPUT_HANDLE, hWrite);
    const QString sText = u"Größe ±0,5\n"_s;
    CommandTextP(TCommandStream::Out, sText);
    ::SetStdHandle(STD_OUTPUT_HANDLE, hOut);
    ::CloseHandle(hWrite);
    char sBytes[64] = {};
    DWORD iRead = 0;
    ::ReadFile(hRead, sBytes, sizeof(sBytes), &iRead, nullptr);
    ::CloseHandle(hRead);
    EXPECT_EQ(QByteArray(sBytes, static_cast<qsizetype>(iRead)), sText.toLocal8Bit());
}

} // namespace
