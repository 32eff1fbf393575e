// The MQTT password in a real Secret Service: stored once, read back by the next start; another
// settings folder has its own; nothing is logged.

#include "app/SecretStore.h"
#include "tests/support/TestGlue.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QString sLoadF(TMqttPassword& xPassword)
{
    QString sApplied;
    bool fApplied = false;
    xPassword.LoadP([&](const QString& s) {
        sApplied = s;
        fApplied = true;
    });
    EXPECT_TRUE(TestSupport::fWaitForF([&] { return fApplied; }, 20000));
    return sApplied;
}

} // namespace

TEST(SecretKeyring, StoredPasswordComesBackAtTheNextStart)
{
    TestGlue::ClearLogP();
    {
        TMqttPassword xFirst(u"/home/test/.config/Velmora/tessaro/"_s);
        EXPECT_EQ(sLoadF(xFirst), u"bluejays"_s); // nothing stored yet
        xFirst.SaveP(u"Geh€im 4711"_s, true);
    }
    {
        TMqttPassword xNext(u"/home/test/.config/Velmora/tessaro/"_s);
        EXPECT_EQ(sLoadF(xNext), u"Geh€im 4711"_s);
        // an asynchronous change, then the next start sees it
        xNext.SaveP(u"zweites"_s);
        TMqttPassword xOther(u"/home/test/.config/Velmora/tessaro/"_s);
        ASSERT_TRUE(TestSupport::fWaitForF(
            [&] {
                QString s;
                bool f = false;
                xOther.LoadP([&](const QString& sRead) {
                    s = sRead;
                    f = true;
                });
                TestSupport::fWaitForF([&] { return f; }, 5000);
                return s == u"zweites"_s;
            },
            20000));
    }
    // the demo's settings folder has a password of its own
    TMqttPassword xDemo(u"/work/build/demo/config/Velmora/tessaro/"_s);
    EXPECT_EQ(sLoadF(xDemo), u"bluejays"_s);
    EXPECT_TRUE(TestGlue::LogLinesF().isEmpty()) << TestGlue::LogLinesF().join(u'\n').toStdString();
}
