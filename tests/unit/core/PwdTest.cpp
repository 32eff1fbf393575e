// The scramble of masked edit texts in the INI file.

#include "Vx/core/VxConsole.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class PwdTest : public testing::Test
{
protected:
    void TearDown() override { SetPwdKeyP(QString()); }
};

const QString aTexts[] = {
    QString(), u"a"_s, u"geheim"_s, u"Pässwört ß"_s, u"abcdefghijklmnopqrstuvwxyz0123456789"_s, u"%s \"'\\"_s,
};

TEST_F(PwdTest, RoundTrip)
{
    for (const QString& s : aTexts) {
        const QString sStored = sPwdEncodeF(s);
        EXPECT_EQ(sStored.size(), 2 * s.size());
        EXPECT_TRUE(s.isEmpty() || sStored != s);
        EXPECT_EQ(sPwdDecodeF(sStored), s) << s.toStdString();
    }
}

TEST_F(PwdTest, BuiltInKeyIsStable)
{
    // Stored INI files depend on the key: these values were written by earlier builds.
    EXPECT_EQ(sPwdKeyF().size(), 15);
    EXPECT_EQ(sPwdEncodeF(u"a"_s), u"35"_s);
    EXPECT_EQ(sPwdEncodeF(u"ab"_s), u"5635"_s);
    EXPECT_EQ(sPwdDecodeF(u"5635"_s), u"ab"_s);
}

TEST_F(PwdTest, StoredTextWithGarbage)
{
    const QString sStored = sPwdEncodeF(u"ab"_s);
    const struct
    {
        QString sStored, sExpected;
    } aCases[] = {
        {u"X"_s + sStored, u"ab"_s},  // odd length: the first character is ignored
        {u"ZZ"_s + sStored, u"ab"_s}, // decoding stops at the first pair that is no number
        {sStored + u"ZZ"_s, QString()}, {sPwdEncodeF(u"geheim"_s).toLower(), u"geheim"_s}, {u"3"_s, QString()},
        {QString(), QString()},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(sPwdDecodeF(c.sStored), c.sExpected) << c.sStored.toStdString();
}

TEST_F(PwdTest, KeyCanBeReplacedAndRestored)
{
    const QString sBuiltIn = sPwdEncodeF(u"geheim"_s);
    SetPwdKeyP(u"another key of 20 ch"_s);
    const QString sOther = sPwdEncodeF(u"geheim"_s);
    EXPECT_NE(sOther, sBuiltIn);
    EXPECT_EQ(sPwdDecodeF(sOther), u"geheim"_s);
    SetPwdKeyP(QString());
    EXPECT_EQ(sPwdEncodeF(u"geheim"_s), sBuiltIn);
}

TEST_F(PwdTest, KeyThatCannotRoundTripIsRefused)
{
    const QString sBuiltIn = sPwdEncodeF(u"geheim"_s);
    EXPECT_THROW(SetPwdKeyP(u"Schlüssel €"_s), ERangeError);
    EXPECT_EQ(sPwdEncodeF(u"geheim"_s), sBuiltIn);
    SetPwdKeyP(u"Schlüssel"_s);
    EXPECT_EQ(sPwdDecodeF(sPwdEncodeF(u"Pässwört"_s)), u"Pässwört"_s);
}

} // namespace
