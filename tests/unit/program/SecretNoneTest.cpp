// The MQTT password where no secret store answers: the default password applies, and the log
// says that the store cannot be reached and that a changed password could not be stored. The
// password itself never appears in the log.

#include "app/SecretStore.h"
#include "tests/support/TestGlue.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(SecretNone, DefaultAppliesAndTheLogSaysSo)
{
    TestGlue::ClearLogP();
    TMqttPassword xPassword(u"test-none"_s);
    QString sApplied;
    bool fApplied = false;
    xPassword.LoadP([&](const QString& s) {
        sApplied = s;
        fApplied = true;
    });
    ASSERT_TRUE(TestSupport::fWaitForF([&] { return fApplied; }, 30000));
    EXPECT_EQ(sApplied, u"bluejays"_s);
    ASSERT_EQ(TestGlue::LogLinesF().size(), 1);
    EXPECT_TRUE(TestGlue::LogLinesF().front().startsWith(u"ERROR: MQTT Passwort: kein Schlüsselbund erreichbar"_s))
        << TestGlue::LogLinesF().front().toStdString();

    // the default itself is not written; a changed password is tried and its failure logged
    TestGlue::ClearLogP();
    xPassword.SaveP(u"bluejays"_s, true);
    EXPECT_TRUE(TestGlue::LogLinesF().isEmpty());
    xPassword.SaveP(u"geheim-4711"_s, true);
    ASSERT_EQ(TestGlue::LogLinesF().size(), 1);
    EXPECT_TRUE(TestGlue::LogLinesF().front().startsWith(u"ERROR: MQTT Passwort konnte nicht gespeichert werden"_s))
        << TestGlue::LogLinesF().front().toStdString();
    EXPECT_FALSE(TestGlue::LogLinesF().front().contains(u"geheim-4711"_s));

    // asynchronous saving reports the same
    TestGlue::ClearLogP();
    xPassword.SaveP(u"anderes"_s);
    ASSERT_TRUE(TestSupport::fWaitForF([] { return !TestGlue::LogLinesF().isEmpty(); }, 30000));
    EXPECT_TRUE(TestGlue::LogLinesF().front().contains(u"konnte nicht gespeichert werden"_s));
}

TEST(SecretNone, NothingIsWrittenBeforeTheStoreAnswered)
{
    TestGlue::ClearLogP();
    TMqttPassword xPassword(u"test-none-early"_s);
    // the store may hold another password: an early save must not replace it
    xPassword.SaveP(u"geheim"_s, true);
    EXPECT_TRUE(TestGlue::LogLinesF().isEmpty());
}
