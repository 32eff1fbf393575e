// Name, text and rectangle helpers, the assertions and the debug trace line.

#include "tests/support/LocaleGuard.h"
#include "Vx/core/VxConsole.h"

#include <QObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;

// Classes named like the program's own, so that the key is taken from a real meta object.
class TfrVxMqttGui : public QObject
{
    Q_OBJECT
};

namespace Vx {
class TfmMain : public QObject
{
    Q_OBJECT
};
} // namespace Vx

namespace {

TEST(TextTest, SmallTextHelpers)
{
    EXPECT_EQ(sIfF(true, u"a"_s, u"b"_s), u"a"_s);
    EXPECT_EQ(sIfF(false, u"a"_s, u"b"_s), u"b"_s);
    EXPECT_EQ(sPrefixIfF(u"ERROR: "_s, u"x"_s), u"ERROR: x"_s);
    EXPECT_EQ(sPrefixIfF(u"ERROR: "_s, QString()), QString());

    const struct
    {
        QString s, sSuffix, sExpected;
    } aSuffix[] = {
        {u"velm"_s, u"/"_s, u"velm/"_s},
        {u"velm/"_s, u"/"_s, u"velm/"_s},
        {QString(), u"/"_s, u"/"_s},
        {u"a/B"_s, u"/b"_s, u"a/B/b"_s},
    };
    for (const auto& c : aSuffix)
        EXPECT_EQ(sEnsureSuffixF(c.s, c.sSuffix), c.sExpected) << c.s.toStdString();
}

TEST(TextTest, IdentKeepsLettersUnderscoreAndDigitsAfterTheFirstPosition)
{
    const struct
    {
        QString s, sExpected;
    } aCases[] = {
        {u"1a-b_2"_s, u"ab_2"_s}, {u"x1"_s, u"x1"_s},          {u"123"_s, u"23"_s},
        {u"-1"_s, u"1"_s},        {u"Größe 3"_s, u"Größe3"_s}, {QString(), QString()},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(sIdentF(c.s), c.sExpected) << c.s.toStdString();
}

TEST(TextTest, NameKeyStartsAtTheFirstCapitalOrDigitAfterTheFirstCharacter)
{
    const struct
    {
        QString sName, sExpected;
    } aCases[] = {
        {u"fmMain"_s, u"Main"_s}, {u"edHotkey"_s, u"Hotkey"_s},
        {u"Form1"_s, u"1"_s},     {u"cbxMinimize"_s, u"Minimize"_s},
        {u"Main"_s, u"Main"_s},   {u"fm"_s, u"fm"_s},
        {QString(), QString()},   {u"a_b"_s, u"a_b"_s},
    };
    for (const auto& c : aCases) {
        QObject xComp;
        xComp.setObjectName(c.sName);
        EXPECT_EQ(sNameKeyF(&xComp), c.sExpected) << c.sName.toStdString();
    }
    EXPECT_EQ(sNameKeyF(nullptr), QString());

    QObject xLong;
    xLong.setObjectName(u"a"_s + QString(1200, u'B'));
    EXPECT_EQ(sNameKeyF(&xLong), QString(999, u'B'));
}

TEST(TextTest, ClassKeyDropsTheTypeLetterAndTheKindPrefix)
{
    TfrVxMqttGui xFrame;
    Vx::TfmMain xForm;
    QObject xPlain;
    EXPECT_EQ(sClassKeyF(&xFrame), u"VxMqttGui"_s);
    EXPECT_EQ(sClassKeyF(TfrVxMqttGui::staticMetaObject), u"VxMqttGui"_s);
    EXPECT_EQ(sClassKeyF(&xForm), u"Main"_s);
    EXPECT_EQ(sClassKeyF(&xPlain), u"QObject"_s);
    EXPECT_EQ(sClassKeyF(static_cast<const QObject*>(nullptr)), QString());

    const struct
    {
        QString sClass, sExpected;
    } aCases[] = {
        {u"TTimer"_s, u"Timer"_s}, {u"TfrVx"_s, u"Vx"_s},      {u"TfmVxMainTnaFly"_s, u"VxMainTnaFly"_s},
        {u"Tfoo"_s, u"Tfoo"_s}, // no key: the whole name
        {u"T"_s, u"T"_s},          {u"QTimer"_s, u"QTimer"_s},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(sClassNameKeyF(c.sClass), c.sExpected) << c.sClass.toStdString();
}

TEST(TextTest, TokenCutSplitsAtTheFirstSeparator)
{
    const struct
    {
        QString s, sToken, sRest;
    } aCases[] = {
        {u"a,b,c"_s, u"a"_s, u"b,c"_s}, {u"abc"_s, u"abc"_s, QString()},   {u",x"_s, QString(), u"x"_s},
        {u"x,"_s, u"x"_s, QString()},   {QString(), QString(), QString()},
    };
    for (const auto& c : aCases) {
        QString s = c.s;
        EXPECT_EQ(sTokenCutF(s, u','), c.sToken) << c.s.toStdString();
        EXPECT_EQ(s, c.sRest) << c.s.toStdString();
    }
}

TEST(TextTest, RectangleTextRoundTripsAndMissingPartsTakeDefaults)
{
    const TRect r{10, 20, 110, 220};
    EXPECT_EQ(sRectToTextF(r), u"(10,20,110,220)"_s);
    TRect xBack{1, 1, 1, 1};
    RectFromTextP(sRectToTextF(r), xBack);
    EXPECT_EQ(xBack, r);
    EXPECT_EQ(TRect::FromQRect(r.ToQRect()), r);
    EXPECT_EQ(r.ToQRect(), QRect(10, 20, 100, 200));

    const struct
    {
        QString s;
        TRect xExpected;
    } aCases[] = {
        {u"(1,2)"_s, {1, 2, 200, 0}},          {QString(), {0, 0, 200, 0}},
        {u"garbage"_s, {0, 0, 200, 0}},        {u"(a,2,b,4)"_s, {0, 2, 200, 4}},
        {u"  (1, 2, 3, 4)  "_s, {1, 2, 3, 4}}, {u"(-5,-6,7,8)"_s, {-5, -6, 7, 8}},
        {u"(1,2,3,4,5)"_s, {1, 2, 3, 0}},      {u"(99999999999,1,2,3)"_s, {0, 1, 2, 3}},
        {u"1,2,3,4"_s, {1, 2, 3, 4}},
    };
    for (const auto& c : aCases) {
        TRect x{7, 7, 7, 7};
        RectFromTextP(c.s, x);
        EXPECT_EQ(sRectToTextF(x), sRectToTextF(c.xExpected)) << c.s.toStdString();
    }
}

TEST(TextTest, AssertionsRaiseTheUnexpectedStateError)
{
    EXPECT_NO_THROW(AssertP(true, u"fine"_s));
    int iObj = 0;
    EXPECT_NO_THROW(AssertAssignedP(&iObj, u"tray"_s));

    const struct
    {
        std::function<void()> Call;
        QString sMessage;
    } aCases[] = {
        {[] { AssertP(false, u"no client"_s); }, u"Unerwarteter Programmzustand: no client"_s},
        {[] { AssertAssignedP(nullptr); }, u"Unerwarteter Programmzustand: Object unassigned."_s},
        {[] { AssertAssignedP(nullptr, u"tray icon"_s); },
         u"Unerwarteter Programmzustand: Object unassigned. (tray icon)"_s},
    };
    for (const auto& c : aCases) {
        try {
            c.Call();
            ADD_FAILURE() << "no error for " << c.sMessage.toStdString();
        } catch (const EOwnUnexpected& e) {
            EXPECT_EQ(e.Message(), c.sMessage);
            // Reaches the general handlers like any other error of the program.
            const Exception& xGeneral = e;
            EXPECT_STREQ(xGeneral.what(), c.sMessage.toUtf8().constData());
        }
    }
}

TEST(TextTest, DebugTraceWritesOneLineToStandardError)
{
    testing::internal::CaptureStderr();
    DebugTraceP(u"Action [acQuit]"_s, 1, 2);
    DebugTraceP(u"two\nlines\r"_s, -1, 3);
    const std::string sOutput = testing::internal::GetCapturedStderr();
    EXPECT_EQ(sOutput, "S:1|2|Action [acQuit]\nS:-1|3|two\\nlines\\r\n");
}

TEST(TextTest, TimeStampUsesTheLocalesTimeSeparator)
{
    const QDateTime dt(QDate(2026, 12, 16), QTime(14, 3, 7, 45));
    {
        TLocaleGuard xGuard(xGermanLocaleF());
        EXPECT_EQ(sTimeStampF(dt), u"14:03:07 045"_s);
        EXPECT_TRUE(QRegularExpression(u"^\\d\\d:\\d\\d:\\d\\d \\d\\d\\d$"_s).match(sTimeStampF()).hasMatch());
    }
    {
        TLocaleGuard xGuard(QLocale(QLocale::Finnish, QLocale::Finland));
        EXPECT_EQ(sTimeStampF(dt), u"14.03.07 045"_s);
    }
}

TEST(TextTest, TimeSeparatorOfLocales)
{
    EXPECT_EQ(cTimeSeparatorF(QLocale::c()), u':');
    EXPECT_EQ(cTimeSeparatorF(xGermanLocaleF()), u':');
    EXPECT_EQ(cTimeSeparatorF(QLocale(QLocale::English, QLocale::UnitedStates)), u':');
    EXPECT_EQ(cTimeSeparatorF(QLocale(QLocale::Finnish, QLocale::Finland)), u'.');
    // "HH 'h' mm": a quoted literal is no separator.
    EXPECT_EQ(cTimeSeparatorF(QLocale(QLocale::French, QLocale::Canada)), u':');
}

} // namespace

#include "TextTest.moc"
