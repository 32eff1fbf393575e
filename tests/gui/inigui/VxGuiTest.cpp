// The GUI helper routines: unique names, edge-size percentages, name paths, the form above a
// control or an action, the action trace line, showing a control with its parents, the nesting
// busy cursor and the monitors (two side by side, see TwoMonitors.json).

#include "Vx/GUI/VxGui.h"
#include "Vx/core/VxConsole.h"
#include "tests/support/StderrCapture.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryFile>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;

void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

template <class T> T* NewF(QWidget* xParent, const QString& sName)
{
    auto* x = new T(xParent);
    x->setObjectName(sName);
    return x;
}

} // namespace

TEST(VxGui, UniqueNameTakesTheSmallestFreeNumber)
{
    QObject xOwner;
    auto* a = new QObject(&xOwner);
    a->setObjectName(u"frVi0"_s);
    auto* b = new QObject(&xOwner);
    b->setObjectName(u"frVi1"_s);
    EXPECT_EQ(sUniqueNameF(&xOwner, u"frVi"_s), u"frVi2"_s);
    delete a;
    EXPECT_EQ(sUniqueNameF(&xOwner, u"frVi"_s), u"frVi0"_s);

    // Only direct children count: a grandchild of that name does not take the number.
    auto* xInner = new QObject(b);
    xInner->setObjectName(u"frVi0"_s);
    EXPECT_EQ(sUniqueNameF(&xOwner, u"frVi"_s), u"frVi0"_s);

    struct TCase
    {
        QString sBase;
        QString sExpected;
    };
    const TCase Cases[] = {
        {u"fr-Vx Mqtt"_s, u"frVxMqtt0"_s},
        {u"3frÄ_1"_s, u"frÄ_10"_s},
        {u""_s, u"0"_s},
    };
    for (const TCase& c : Cases)
        EXPECT_EQ(sUniqueNameF(&xOwner, c.sBase), c.sExpected) << c.sBase.toStdString();

    // Without an owner the application object is searched.
    QObject xAppChild(QCoreApplication::instance());
    xAppChild.setObjectName(u"fmRes0"_s);
    EXPECT_EQ(sUniqueNameF(nullptr, u"fmRes"_s), u"fmRes1"_s);
}

TEST(VxGui, AlignSizePercent)
{
    struct TCase
    {
        const char* sName;
        TAlign eAlign;
        QSize Parent;
        QSize Own;
        int iPercent;
    };
    const TCase Cases[] = {
        {"left 150 of 600", TAlign::alLeft, {600, 400}, {150, 10}, 25},
        {"right 200 of 600", TAlign::alRight, {600, 400}, {200, 10}, 33},
        {"top 100 of 400", TAlign::alTop, {600, 400}, {10, 100}, 25},
        {"bottom 300 of 400", TAlign::alBottom, {600, 400}, {10, 300}, 75},
        {"tie 12.5 rounds to even", TAlign::alLeft, {800, 400}, {100, 10}, 12},
        {"tie 37.5 rounds to even", TAlign::alLeft, {800, 400}, {300, 10}, 38},
        {"client", TAlign::alClient, {600, 400}, {150, 10}, 50},
        {"none", TAlign::alNone, {600, 400}, {150, 10}, 50},
        {"custom", TAlign::alCustom, {600, 400}, {150, 10}, 50},
        {"parent without width", TAlign::alLeft, {0, 400}, {150, 10}, 50},
    };
    for (const TCase& c : Cases) {
        QWidget xParent;
        xParent.resize(c.Parent);
        auto* w = new QWidget(&xParent);
        w->resize(c.Own);
        SetAlignP(w, c.eAlign);
        w->resize(c.Own);
        EXPECT_EQ(iAlignSizePercentF(w), c.iPercent) << c.sName;
    }
    EXPECT_EQ(iAlignSizePercentF(nullptr), 50);
    QWidget xLonely;
    SetAlignP(&xLonely, TAlign::alLeft);
    EXPECT_EQ(iAlignSizePercentF(&xLonely), 50);
}

TEST(VxGui, AlignSizePercentSet)
{
    struct TCase
    {
        const char* sName;
        TAlign eAlign;
        int iPercent;
        QSize Expected; // from 10x10 in a parent of 600x400
    };
    const TCase Cases[] = {
        {"top 25 of 400", TAlign::alTop, 25, {600, 100}},   {"bottom 50 of 400", TAlign::alBottom, 50, {600, 200}},
        {"left 33 of 600", TAlign::alLeft, 33, {198, 400}}, {"right 100", TAlign::alRight, 100, {600, 400}},
        {"client: nothing", TAlign::alNone, 25, {10, 10}},
    };
    for (const TCase& c : Cases) {
        QWidget xParent;
        xParent.resize(600, 400);
        auto* w = new QWidget(&xParent);
        w->resize(10, 10);
        SetAlignP(w, c.eAlign);
        AlignSizePercentSetP(w, c.iPercent);
        EXPECT_EQ(w->size(), c.Expected) << c.sName;
    }
    // 2.5 % of 100 is 2.5: ties go to the even neighbour.
    QWidget xParent;
    xParent.resize(100, 100);
    auto* w = new QWidget(&xParent);
    SetAlignP(w, TAlign::alTop);
    AlignSizePercentSetP(w, 25);
    EXPECT_EQ(w->height(), 25);
    xParent.resize(10, 10);
    AlignSizePercentSetP(w, 25);
    EXPECT_EQ(w->height(), 2);
    AlignSizePercentSetP(nullptr, 25);
}

TEST(VxGui, ControlPath)
{
    EXPECT_EQ(sControlPathF(nullptr), u"Unassigned"_s);
    TForm fm;
    fm.setObjectName(u"fmMain"_s);
    auto* xTabs = NewF<QTabWidget>(&fm, u"pgcMain"_s);
    auto* xPage = NewF<QWidget>(nullptr, u"tshOptions"_s);
    xTabs->addTab(xPage, u"Optionen"_s);
    auto* xUnnamed = new QWidget(xPage);
    auto* ed = NewF<QLineEdit>(xUnnamed, u"edMqttServer"_s);
    // Qt's inner stack of the tab widget and the unnamed container are not part of the path.
    EXPECT_EQ(sControlPathF(ed), u"Main.Main.Options.MqttServer"_s);
    EXPECT_EQ(sControlPathF(&fm), u"Main"_s);
    QWidget xNoName;
    EXPECT_EQ(sControlPathF(&xNoName), u"Unassigned"_s);
}

TEST(VxGui, ParentForm)
{
    EXPECT_EQ(xParentFormF(nullptr), nullptr);
    TForm fm;
    auto* pnl = new TPanel(&fm);
    auto* ed = NewF<QLineEdit>(pnl, u"edHost"_s);
    EXPECT_EQ(xParentFormF(&fm), &fm);
    EXPECT_EQ(xParentFormF(ed), &fm);

    QWidget xPlainWindow;
    auto* edLonely = NewF<QLineEdit>(&xPlainWindow, u"edLonely"_s);
    try {
        xParentFormF(edLonely);
        ADD_FAILURE() << "no exception";
    } catch (const EOwnGeneral& e) {
        EXPECT_EQ(e.Message(), u"No parent control [edLonely]"_s);
    }
}

TEST(VxGui, ShowChainShowsTheParentsAndTheirPages)
{
    TForm fm;
    auto* xTabs = new QTabWidget(&fm);
    xTabs->resize(300, 200);
    auto* xPage1 = new QWidget;
    auto* xPage2 = new QWidget;
    xTabs->addTab(xPage1, u"Optionen"_s);
    xTabs->addTab(xPage2, u"MQTT"_s);
    auto* pnl = new TPanel(xPage2);
    auto* xOther = new TPanel(xPage2);
    auto* ed = new QLineEdit(pnl);
    pnl->hide();
    ed->hide();
    fm.hide();
    ShowChainP(ed);
    EXPECT_TRUE(fm.isVisible());
    EXPECT_EQ(xTabs->currentWidget(), xPage2);
    EXPECT_TRUE(ed->isVisible());
    EXPECT_TRUE(pnl->isVisible());
    // Brought to the front of its siblings: last in the stacking order.
    EXPECT_EQ(xPage2->children().last(), pnl);
    Q_UNUSED(xOther);
    ShowChainP(nullptr);
}

TEST(VxGui, ActionFormAndTrace)
{
    TForm fm;
    fm.setObjectName(u"fmMain"_s);
    auto* fr = new TFrame(&fm);
    auto* acClose = new QAction(u"&Schließen"_s, fr);
    acClose->setObjectName(u"acClose"_s);
    auto* acDebug = new QAction(u"Debug"_s, fr);
    acDebug->setCheckable(true);
    acDebug->setChecked(true);
    auto* acNoCaption = new QAction(QString(), &fm);
    acNoCaption->setObjectName(u"acHidden"_s);
    QAction acLoose(u"Lose"_s);

    EXPECT_EQ(xActionFormF(acClose), &fm);
    SetMainFormP(nullptr);
    EXPECT_EQ(xActionFormF(&acLoose), nullptr);

    TStderrCapture Capture;
    ActionTraceP(acClose);
    ActionTraceP(acDebug);
    acDebug->setChecked(false);
    ActionTraceP(acDebug);
    ActionTraceP(acNoCaption);
    ActionTraceP(&acLoose); // no form: nothing
    ActionTraceP(nullptr);
    {
        TForm fmOther;
        fmOther.setObjectName(u"fmOther"_s);
        SetMainFormP(&fmOther);
        EXPECT_EQ(xActionFormF(&acLoose), &fmOther);
        ActionTraceP(&acLoose); // the main form stands in
    }
    EXPECT_EQ(xMainFormF(), nullptr); // gone with the form
    EXPECT_EQ(Capture.sTextF(), u"S:1|2|Exec Schließen [Main]\n"
                                "S:1|2|Exec Debug [Main] on\n"
                                "S:1|2|Exec Debug [Main] off\n"
                                "S:1|2|Exec acHidden [Main]\n"
                                "S:1|2|Exec Lose [Other]\n"_s);
}

TEST(VxGui, BusyCursorNests)
{
    TScreenEx xScreen;
    struct TStep
    {
        Qt::CursorShape eWrite;
        Qt::CursorShape eShown;
        int iCnt;
    };
    const TStep Steps[] = {
        {Qt::ArrowCursor, Qt::ArrowCursor, 0}, // default at count 0: stays 0
        {Qt::WaitCursor, Qt::WaitCursor, 1},   {Qt::BusyCursor, Qt::BusyCursor, 2},
        {Qt::ArrowCursor, Qt::BusyCursor, 1}, // not the last release: busy cursor stays
        {Qt::ArrowCursor, Qt::ArrowCursor, 0}, {Qt::ArrowCursor, Qt::ArrowCursor, 0},
    };
    int i = 0;
    for (const TStep& s : Steps) {
        xScreen.SetCursor(s.eWrite);
        EXPECT_EQ(xScreen.Cursor(), s.eShown) << "step " << i;
        EXPECT_EQ(xScreen.iCnt, s.iCnt) << "step " << i;
        ++i;
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(VxGui, Monitors)
{
    ASSERT_EQ(xScreenEx.iMonitorCountF(), 2) << "the test runs with TwoMonitors.json";
    EXPECT_EQ(xScreenEx.MonitorRectF(0), QRect(0, 0, 1920, 1080));
    EXPECT_EQ(xScreenEx.MonitorRectF(1), QRect(1920, 0, 1280, 1024));
    EXPECT_TRUE(xScreenEx.MonitorRectF(2).isNull());
    EXPECT_TRUE(xScreenEx.MonitorRectF(-1).isNull());
    struct TCase
    {
        QPoint xPoint;
        int iMonitor;
    };
    const TCase Cases[] = {{{0, 0}, 0},     {{1919, 1079}, 0}, {{1920, 0}, 1},    {{3199, 1023}, 1},
                           {{3200, 0}, -1}, {{-1, 0}, -1},     {{2000, 1050}, -1}};
    for (const TCase& c : Cases)
        EXPECT_EQ(xScreenEx.iMonitorAtF(c.xPoint), c.iMonitor) << c.xPoint.x() << "," << c.xPoint.y();

    TForm fm;
    fm.resize(300, 200);
    fm.move(2500, 400);
    fm.show();
    EXPECT_EQ(xScreenEx.iMonitorOfF(&fm), 1);
    fm.move(100, 100);
    EXPECT_EQ(xScreenEx.iMonitorOfF(&fm), 0);
    EXPECT_EQ(xScreenEx.iMonitorOfF(nullptr), 0);
}

TEST(VxGui, CheckListBox)
{
    TCheckListBox clb;
    EXPECT_EQ(clb.AddItemF(u"a"_s), 0);
    EXPECT_EQ(clb.AddItemF(u"b"_s), 1);
    EXPECT_FALSE(clb.fCheckedF(1));
    clb.SetCheckedP(1, true);
    EXPECT_TRUE(clb.fCheckedF(1));
    EXPECT_EQ(clb.item(1)->checkState(), Qt::Checked);
    EXPECT_FALSE(clb.fCheckedF(5));
    EXPECT_THROW(clb.SetCheckedP(5, true), EListError);
}
