// The passphrase of the TLS client key in a real Secret Service: empty while none is stored,
// stored once and read back by the next start, kept apart from the MQTT password and from
// another settings folder; nothing of it reaches the log.

#include "app/SecretStore.h"
#include "tests/support/TestGlue.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QString sLoadF(TTlsKeyPassphrase& x)
{
    x.LoadP();
    EXPECT_TRUE(TestSupport::fWaitForF([&] { return x.fLoadedF(); }, 20000));
    return x.sPassphraseF();
}

} // namespace

TEST(TlsKeyPassphrase, StoredOnceAndReadBackApartFromThePassword)
{
    TestGlue::ClearLogP();
    const QString sFolder = u"/home/test/.config/Velmora/tessaro/"_s;
    {
        TTlsKeyPassphrase xFirst(sFolder);
        EXPECT_EQ(sLoadF(xFirst), QString());
        xFirst.SaveP(u"Schlüssel-42"_s);
        ASSERT_TRUE(TestSupport::fWaitForF(
            [&] {
                TTlsKeyPassphrase xRead(sFolder);
                return sLoadF(xRead) == u"Schlüssel-42"_s;
            },
            20000));
    }
    // The MQTT password of the same folder is another secret.
    TMqttPassword xPassword(sFolder);
    QString sPassword;
    xPassword.LoadP([&](const QString& s) { sPassword = s; });
    ASSERT_TRUE(TestSupport::fWaitForF([&] { return xPassword.fLoadedF(); }, 20000));
    EXPECT_EQ(sPassword, u"bluejays"_s);
    // Another settings folder has none.
    TTlsKeyPassphrase xOther(u"/work/build/demo/config/Velmora/tessaro/"_s);
    EXPECT_EQ(sLoadF(xOther), QString());
    EXPECT_TRUE(TestGlue::LogLinesF().isEmpty()) << TestGlue::LogLinesF().join(u'\n').toStdString();
}
