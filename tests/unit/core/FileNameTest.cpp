// Cleaning of file and folder names.

#include "Vx/core/VxConsole.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

struct TNameCase
{
    QString sName;
    bool fDrop;
    bool fPath;
    QString sExpected;
};

TEST(FileNameTest, DropsOrReplacesInvalidCharacters)
{
    const TNameCase aCases[] = {
        {u"a:b*c"_s, false, false, u"a.b.c"_s},      {u"a:b*c"_s, true, false, u"abc"_s},
        {u"a:b:c"_s, false, true, u"a:b.c"_s},       {u"a:b:c"_s, true, true, u"a:bc"_s},
        {u"C:\\x\\y"_s, false, true, u"C:\\x\\y"_s}, {u"C:\\x\\y"_s, false, false, u"C..x.y"_s},
        {u"/*?\"<>|"_s, false, true, u"......."_s},  {u"/*?\"<>|"_s, true, false, QString()},
        {u"Velmora"_s, false, false, u"Velmora"_s},  {u"Größe (neu).txt"_s, true, false, u"Größe (neu).txt"_s},
        {QString(), false, false, QString()},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(sValidFileNameF(c.sName, c.fDrop, u'.', c.fPath, false, false), c.sExpected)
            << c.sName.toStdString() << " drop " << c.fDrop << " path " << c.fPath;
    // The replacement character is always ".".
    EXPECT_EQ(sValidFileNameF(u"a*b"_s, false, u'_', false, false, false), u"a.b"_s);
}

TEST(FileNameTest, RaisesOnlyUnderItsFlags)
{
    const QString sDetail = u"\n\nDer Dateiname darf nicht [\\:] enthalten muss zwischen 1 und 255 Zeichen lang sein"_s;
    const struct
    {
        QString sName;
        bool fDrop, fRaiseIfChanged, fRaiseIfEmpty;
        QString sResultOrMessage;
        bool fRaises;
    } aCases[] = {
        {QString(), false, false, true, u"Ungültiger Dateiname: "_s + sDetail, true},
        {u"**"_s, true, false, true, u"Ungültiger Dateiname: "_s + sDetail, true},
        {u"a"_s, true, false, true, u"a"_s, false},
        {u"a*b"_s, true, true, false, u"Ungültiger Dateiname: ab"_s + sDetail, true},
        {u"a*b"_s, false, true, false, u"a.b"_s, false}, // replaced: same length
        {QString(), false, true, false, QString(), false},
        {u"**"_s, true, true, true, u"Ungültiger Dateiname: "_s + sDetail, true},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.sName.toStdString());
        try {
            EXPECT_EQ(sValidFileNameF(c.sName, c.fDrop, u'.', false, c.fRaiseIfChanged, c.fRaiseIfEmpty),
                      c.sResultOrMessage);
            EXPECT_FALSE(c.fRaises);
        } catch (const EOwnNonFatal& e) {
            EXPECT_TRUE(c.fRaises);
            EXPECT_EQ(e.Message(), c.sResultOrMessage);
        }
    }
}

TEST(FileNameTest, LongNameIsCutTo255WithOneTraceLine)
{
    const QString sLong(300, u'x');
    testing::internal::CaptureStderr();
    const QString sResult = sValidFileNameF(sLong, false, u'.', false, false, false);
    const std::string sTrace = testing::internal::GetCapturedStderr();
    EXPECT_EQ(sResult, QString(255, u'x'));
    EXPECT_EQ(sTrace, "S:0|3|Filename[" + std::string(300, 'x') + "]: Length overflow [300]\n");

    // The cut counts as a change.
    testing::internal::CaptureStderr();
    EXPECT_THROW(sValidFileNameF(sLong, false, u'.', false, true, false), EOwnNonFatal);
    (void)testing::internal::GetCapturedStderr();

    // 255 characters are fine and leave no trace.
    testing::internal::CaptureStderr();
    EXPECT_EQ(sValidFileNameF(QString(255, u'y'), false, u'.', false, true, true), QString(255, u'y'));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

} // namespace
