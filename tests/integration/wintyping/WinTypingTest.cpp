// Typing on Windows (under Wine, on the X layout TESSARO_TEST_LAYOUT that the test's Xvfb has):
// the keyboard unit plans on the layout of the window in front, the Win32 receiver of another
// process, and sends each text with one SendInput. The receiver must get exactly the text; a
// text with a character the layout lacks, or only has as a dead key, is refused whole, and the
// next text arrives exactly (no key of the refused one, no accent left waiting).

#include "platform/windows/WinTyping.h"
#include "Vx/keyboard/VxKeyboard.h"
#include "platform/SysUtils.h"
#include "tests/support/ReceiverProcess.h"

#include <QString>
#include <gtest/gtest.h>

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
    {"", u"12.345\r"_s}, {"", u"-0,5\t"_s},    {"", u"7"_s},          {"", u"100.25\r"_s},
    {"", u"1.5E-6"_s},   {"", u"AZ qy"_s},     {"de", u"12,5-Z@y"_s}, {"de", u"ö€µ"_s},
    {"us", u"12,5@#"_s}, {"fr", u"12,5-@€"_s}, {"fr", u"àé"_s},
};

// Texts the layout cannot type exactly: a character it lacks, or has only as a dead key.
struct TRefusedCase
{
    const char* sLayouts;
    QString sText;
};
const TRefusedCase RefusedCases[] = {
    {"", u"12\u4E2D"_s},
    {"us", u"5ö"_s},
    {"de", u"1^"_s},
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

TEST_F(WinTypingTest, TextTheLayoutCannotTypeIsRefusedWhole)
{
    ASSERT_TRUE(xReceiver_->fStarted);
    for (const TRefusedCase& c : RefusedCases) {
        if (!fForLayoutF(c.sLayouts))
            continue;
        SCOPED_TRACE(c.sText.toStdString());
        EXPECT_THROW(TVxKeyboard::SendString(*xInjector_, c.sText, false), ERangeError);
        // Nothing of it arrived, and no accent waits: the next text comes exactly.
        TVxKeyboard::SendString(*xInjector_, u"9\r"_s, false);
        EXPECT_EQ(xReceiver_->sTakeF(2), u"9\r"_s);
    }
}

TEST_F(WinTypingTest, PlansOnTheLayoutOfTheWindowInFront)
{
    ASSERT_TRUE(xReceiver_->fStarted);
    EXPECT_FALSE(xInjector_->sLayoutF().isEmpty());
    EXPECT_EQ(xInjector_->sLayoutF(), sWindowsLayoutNameF(iForegroundLayoutF()));
}

} // namespace
