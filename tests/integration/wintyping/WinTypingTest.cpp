// Typing on Windows (under Wine, on the X layout TESSARO_TEST_LAYOUT that the test's Xvfb has):
// the keyboard unit plans on the layout of the window in front, the Win32 receiver of another
// process, and sends each text with one SendInput. The receiver must get exactly the text; a
// text with a character the layout lacks, or only has as a dead key, is refused whole, and the
// next text arrives exactly (no key of the refused one, no accent left waiting). What Wine cannot
// show is a case of its own, skipped under Wine and run on Windows.

#include "platform/windows/WinTyping.h"
#include "Vx/keyboard/VxKeyboard.h"
#include "platform/SysUtils.h"
#include "tests/support/ReceiverProcess.h"

#include <QString>
#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>

#include <windows.h>

using namespace Qt::Literals::StringLiterals;

// Readable texts in failure messages (Enter and Tab shown as \r and \t).
inline void PrintTo(const QString& s, std::ostream* os)
{
    QString sShown = s;
    sShown.replace(u'\r', u"\\r"_s).replace(u'\t', u"\\t"_s);
    *os << '"' << sShown.toStdString() << '"';
}

namespace {

QString sLayoutF()
{
    return qEnvironmentVariable("TESSARO_TEST_LAYOUT");
}

struct TTypeCase
{
    const char* sLayouts; // the layouts the case is for, "" for all
    QString sText;
};

// What readings look like, with Enter and Tab after them, and what only one layout has.
const TTypeCase TypeCases[] = {
    {"de us", u"12.345\r"_s}, {"de us", u"-0,5\t"_s}, {"de us", u"7"_s},     {"de us", u"100.25\r"_s},
    {"de us", u"1.5E-6"_s},   {"de us", u"AZ qy"_s},  {"de", u"12,5-Zy"_s},  {"us", u"12,5@#"_s},
    {"fr", u"1.3456\r"_s},    {"fr", u"-8,5\t"_s},    {"fr", u"AZ qw;:!"_s}, {"fr", u"13,5E-6"_s},
};

// What Wine 8 cannot show: characters of the AltGr level, which Windows types with Ctrl+Alt but
// Wine takes only from the X server's own AltGr state; the keys whose first level is a letter
// beyond US ASCII (the French digits 2, 7, 9, 0 among them), for which Wine names no virtual key;
// and dead keys, which Wine reports as keys that type their accent. A Windows PC runs these.
const TTypeCase WindowsOnlyCases[] = {
    {"de", u"@€µ~"_s}, {"de", u"öäüÖ"_s}, {"fr", u"2790\r"_s}, {"fr", u"@€"_s}, {"fr", u"àé"_s},
};
// A dead key: the text is refused whole.
const TTypeCase WindowsOnlyRefusedCases[] = {
    {"de", u"1^"_s},
    {"fr", u"5^"_s},
};

// Under Wine (its ntdll names its version), not on Windows.
bool fUnderWineF()
{
    const HMODULE xNtdll = GetModuleHandleW(L"ntdll.dll");
    return xNtdll != nullptr && GetProcAddress(xNtdll, "wine_get_version") != nullptr;
}

// Texts the layout cannot type exactly: a character it lacks.
const TTypeCase RefusedCases[] = {
    {"", u"12\u4E2D"_s},
    {"us", u"5ö"_s},
};

bool fForLayoutF(const char* sLayouts)
{
    return *sLayouts == '\0' || QString::fromLatin1(sLayouts).split(u' ').contains(sLayoutF());
}

class WinTypingTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        xInjector_ = std::make_shared<TWinTypingInjector>();
        xReceiver_ = std::make_unique<TestSupport::TReceiverProcess>();
    }
    static void TearDownTestSuite()
    {
        xReceiver_.reset();
        xInjector_.reset();
    }

    static std::shared_ptr<TWinTypingInjector> xInjector_;
    static std::unique_ptr<TestSupport::TReceiverProcess> xReceiver_;
};

std::shared_ptr<TWinTypingInjector> WinTypingTest::xInjector_;
std::unique_ptr<TestSupport::TReceiverProcess> WinTypingTest::xReceiver_;

TEST_F(WinTypingTest, TextsArriveExactly)
{
    ASSERT_FALSE(sLayoutF().isEmpty()) << "TESSARO_TEST_LAYOUT names no layout";
    ASSERT_TRUE(xReceiver_->fStarted) << "the receiver did not take the focus";
    for (const TTypeCase& c : TypeCases) {
        if (!fForLayoutF(c.sLayouts))
            continue;
        SCOPED_TRACE(c.sText.toStdString());
        TVxKeyboard::SendString(*xInjector_, c.sText, false);
        EXPECT_EQ(xReceiver_->sTakeF(c.sText.size()), c.sText);
        EXPECT_FALSE(eShiftStateHeld);
    }
    // Every text was planned on the receiver's layout, read from the system once.
    EXPECT_EQ(xInjector_->iLayoutReadCountF(), 1u);
    // No modifier the typing pressed is left down.
    for (const int iVk : {VK_LSHIFT, VK_RSHIFT, VK_LCONTROL, VK_RCONTROL, VK_LMENU, VK_RMENU})
        EXPECT_EQ(GetAsyncKeyState(iVk) & 0x8000, 0) << "virtual key " << iVk << " is still down";
}

// Refused whole: nothing of the text arrives, and no accent waits (the next text comes exactly).
void ExpectRefusedP(TKeyInjector& xInjector, TestSupport::TReceiverProcess& xReceiver, const QString& sText)
{
    SCOPED_TRACE(sText.toStdString());
    EXPECT_THROW(TVxKeyboard::SendString(xInjector, sText, false), ERangeError);
    TVxKeyboard::SendString(xInjector, u"8\r"_s, false);
    EXPECT_EQ(xReceiver.sTakeF(2), u"8\r"_s);
}

TEST_F(WinTypingTest, TextTheLayoutCannotTypeIsRefusedWhole)
{
    ASSERT_TRUE(xReceiver_->fStarted);
    for (const TTypeCase& c : RefusedCases) {
        if (fForLayoutF(c.sLayouts))
            ExpectRefusedP(*xInjector_, *xReceiver_, c.sText);
    }
}

TEST_F(WinTypingTest, AltGrNonAsciiLetterAndDeadKeysAsOnWindows)
{
    ASSERT_TRUE(xReceiver_->fStarted);
    const auto fAnyF = [](const auto& Cases) {
        return std::any_of(std::begin(Cases), std::end(Cases),
                           [](const TTypeCase& c) { return fForLayoutF(c.sLayouts); });
    };
    if (!fAnyF(WindowsOnlyCases) && !fAnyF(WindowsOnlyRefusedCases))
        return;
    if (fUnderWineF())
        GTEST_SKIP() << "Wine 8 types no AltGr level from injected keys, names no virtual key for letter keys beyond "
                        "US ASCII and reports dead keys as keys that type their accent; a Windows PC runs this case";
    for (const TTypeCase& c : WindowsOnlyCases) {
        if (!fForLayoutF(c.sLayouts))
            continue;
        SCOPED_TRACE(c.sText.toStdString());
        TVxKeyboard::SendString(*xInjector_, c.sText, false);
        EXPECT_EQ(xReceiver_->sTakeF(c.sText.size()), c.sText);
    }
    for (const TTypeCase& c : WindowsOnlyRefusedCases) {
        if (fForLayoutF(c.sLayouts))
            ExpectRefusedP(*xInjector_, *xReceiver_, c.sText);
    }
}

TEST_F(WinTypingTest, PlansOnTheLayoutOfTheWindowInFront)
{
    ASSERT_TRUE(xReceiver_->fStarted);
    EXPECT_FALSE(xInjector_->sLayoutF().isEmpty());
    EXPECT_EQ(xInjector_->sLayoutF(), sWindowsLayoutNameF(iForegroundLayoutF()));
}

} // namespace
