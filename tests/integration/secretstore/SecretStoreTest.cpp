// The secret store of this system as its contract promises, whichever backend CMake built (the
// Secret Service in a private gnome-keyring on Linux, the Credential Manager on Windows): a
// secret never written is not found, a written one comes back unchanged and a second write
// replaces it; every answer comes from the event loop after the call has returned, never
// inside it; a store that is gone before its answer gets none; the wait at the end of the
// program returns with the store's answer.

#include "platform/SecretStore.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QUuid>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using TestSupport::fWaitForF;

namespace {

struct TRead
{
    TSecretStore::TReadResult eResult = TSecretStore::TReadResult::Unavailable;
    QString sSecret;
    QString sError;
};

class SecretStore : public ::testing::Test
{
protected:
    // A key of its own per run: nothing an earlier run left behind is read.
    const QString sKey = u"test-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);

    // Reads through xStore; fAnsweredInside tells whether the answer came inside the call.
    std::optional<TRead> xReadF(TSecretStore& xStore, bool& fAnsweredInside)
    {
        std::optional<TRead> x;
        bool fReturned = false;
        fAnsweredInside = false;
        xStore.ReadP([&](TSecretStore::TReadResult eResult, const QString& sSecret, const QString& sError) {
            fAnsweredInside = !fReturned;
            x = TRead{eResult, sSecret, sError};
        });
        fReturned = true;
        EXPECT_TRUE(fWaitForF([&] { return x.has_value(); }, 20000)) << "no answer to a read";
        return x;
    }

    bool fWriteF(TSecretStore& xStore, const QString& sSecret, bool& fAnsweredInside)
    {
        std::optional<bool> fOk;
        bool fReturned = false;
        fAnsweredInside = false;
        xStore.WriteP(sSecret, [&](bool fDone, const QString& sError) {
            fAnsweredInside = !fReturned;
            fOk = fDone;
            EXPECT_TRUE(fDone) << sError.toStdString();
        });
        fReturned = true;
        EXPECT_TRUE(fWaitForF([&] { return fOk.has_value(); }, 20000)) << "no answer to a write";
        return fOk.value_or(false);
    }
};

TEST_F(SecretStore, NotFoundThenWrittenThenReplacedEachAnsweredLater)
{
    TSecretStore xStore(u"tessaro"_s, sKey);
    bool fInside = false;
    std::optional<TRead> x = xReadF(xStore, fInside);
    ASSERT_TRUE(x);
    EXPECT_EQ(x->eResult, TSecretStore::TReadResult::NotFound) << x->sError.toStdString();
    EXPECT_FALSE(fInside);

    const QString Secrets[] = {u"Geh€im Äöü 4711"_s, u"zweites"_s};
    for (const QString& sSecret : Secrets) {
        SCOPED_TRACE(sSecret.toStdString());
        EXPECT_TRUE(fWriteF(xStore, sSecret, fInside));
        EXPECT_FALSE(fInside);
        // another store of the same name, as at the next start
        TSecretStore xNext(u"tessaro"_s, sKey);
        x = xReadF(xNext, fInside);
        ASSERT_TRUE(x);
        EXPECT_EQ(x->eResult, TSecretStore::TReadResult::Found) << x->sError.toStdString();
        EXPECT_EQ(x->sSecret, sSecret);
        EXPECT_FALSE(fInside);
    }
    // another key of the same service is another secret
    TSecretStore xOther(u"tessaro"_s, sKey + u"-other"_s);
    x = xReadF(xOther, fInside);
    ASSERT_TRUE(x);
    EXPECT_EQ(x->eResult, TSecretStore::TReadResult::NotFound);
}

TEST_F(SecretStore, AStoreGoneBeforeItsAnswerGetsNone)
{
    int iAnswers = 0;
    {
        auto xStore = std::make_unique<TSecretStore>(u"tessaro"_s, sKey);
        xStore->WriteP(u"früh"_s, [&](bool, const QString&) { ++iAnswers; });
        xStore->ReadP([&](TSecretStore::TReadResult, const QString&, const QString&) { ++iAnswers; });
    }
    // the written secret arrives (the store's own work goes on), the answers do not
    TSecretStore xNext(u"tessaro"_s, sKey);
    bool fInside = false;
    ASSERT_TRUE(fWaitForF(
        [&] {
            const std::optional<TRead> x = xReadF(xNext, fInside);
            return x && x->eResult == TSecretStore::TReadResult::Found;
        },
        20000));
    QCoreApplication::processEvents();
    EXPECT_EQ(iAnswers, 0);
}

TEST_F(SecretStore, TheWaitAtTheEndReturnsWithTheAnswer)
{
    TSecretStore xStore(u"tessaro"_s, sKey);
    QString sError;
    EXPECT_TRUE(xStore.fWriteAndWaitF(u"zum Schluss"_s, 20000, sError)) << sError.toStdString();
    bool fInside = false;
    const std::optional<TRead> x = xReadF(xStore, fInside);
    ASSERT_TRUE(x);
    EXPECT_EQ(x->sSecret, u"zum Schluss"_s);
}

} // namespace
