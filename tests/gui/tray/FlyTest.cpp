// The fly-outs without a display: the state machine, the animation steps (timer handlers
// called one by one), a whole cycle on short real intervals and the stack of messages with
// three items. (That a fly-out leaves the focus where it is needs a real X server: the tray's
// X11 tests.)

#include "Vx/GUI/VxFly.h"
#include "Vx/GUI/VxFlyStack.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetLayoutCheck.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using TestSupport::fWaitForF;

namespace {

QRect xScreenF()
{
    return QGuiApplication::primaryScreen()->geometry();
}

QRect xWorkF()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

int iRightEdgeF()
{
    return xScreenF().left() + xScreenF().width();
}

// A stack as a program would design one: a caption strip of 20 pixels above the item stack;
// every message is a label of 30 pixels that shows its text.
class TfmFlyStackTest : public TfmVxFlyStack
{
    Q_OBJECT

public:
    explicit TfmFlyStackTest(bool fWithStack = true)
    {
        auto* pnlTitle = new QLabel(u"Meldungen"_s, this);
        pnlTitle->setIndent(6);
        pnlTitle->resize(width(), 20);
        SetAlignP(pnlTitle, TAlign::alTop);
        pnlStack = new QWidget(this);
        pnlStack->setObjectName(u"pnlStack"_s);
        SetAlignP(pnlStack, TAlign::alClient);
        pnlStack->resize(width(), height() - 20);
        if (fWithStack)
            SetItemStack(pnlStack);
        xItemClass = [](QWidget* xOwner) {
            auto* xItem = new QLabel(xOwner);
            xItem->setFrameStyle(QFrame::Box | QFrame::Plain);
            xItem->setIndent(6);
            xItem->resize(xOwner->width(), 30);
            return xItem;
        };
    }

    void ShowP() override
    {
        TfmVxFlyStack::ShowP();
        // The item shows its message, found through its tag.
        for (const auto& x : Items())
            if (auto* lb = qobject_cast<QLabel*>(x->xWc.data()))
                lb->setText(xOptionsOfItemF(lb)->Message());
    }

    QWidget* pnlStack = nullptr;
};

class TOtherOptions : public TVxFlyAddOptions
{
};

} // namespace

TEST(FlyOut, DesignAndPlace)
{
    TfmVxFly fm;
    EXPECT_EQ(fm.windowTitle(), u"Flying Window"_s);
    EXPECT_EQ(fm.iWidthFull, 200);
    EXPECT_EQ(fm.size(), QSize(200, 163));
    EXPECT_EQ(fm.FlyState(), TFlyState::fsClose);
    EXPECT_FALSE(fm.FlyOut());
    EXPECT_EQ(fm.geometry().right() + 1, xWorkF().right() + 1);
    EXPECT_EQ(fm.geometry().bottom() + 1, xWorkF().bottom() + 1);
    EXPECT_EQ(fm.tmFlyIn->interval(), 15);
    EXPECT_EQ(fm.tmFlyOut->interval(), 12);
    EXPECT_EQ(fm.tmWaitForFlyOut->interval(), 4000);
    for (const QTimer* t : {fm.tmFlyIn, fm.tmFlyOut, fm.tmWaitForFlyOut})
        EXPECT_FALSE(t->isActive());
    // No taskbar button, no focus, on top.
    EXPECT_TRUE(fm.windowFlags() & Qt::Tool);
    EXPECT_TRUE(fm.windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(fm.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(fm.windowFlags() & Qt::FramelessWindowHint);
}

TEST(FlyOut, DelaySeconds)
{
    TfmVxFly fm;
    fm.SetFlyOutDelaySec(4);
    EXPECT_EQ(fm.tmWaitForFlyOut->interval(), 4000);
    fm.tmWaitForFlyOut->setInterval(4500);
    EXPECT_EQ(fm.FlyOutDelaySec(), 4);
    fm.tmWaitForFlyOut->setInterval(999);
    EXPECT_EQ(fm.FlyOutDelaySec(), 0);
    fm.SetFlyOutDelaySec(0);
    EXPECT_EQ(fm.tmWaitForFlyOut->interval(), 0);
    fm.SetFlyOutDelaySec(7);
    EXPECT_THROW(fm.SetFlyOutDelaySec(-1), ERangeError);
    EXPECT_EQ(fm.tmWaitForFlyOut->interval(), 7000);
}

TEST(FlyOut, StateMachineTransitions)
{
    // Writing FlyState from a state: which timers run afterwards and whether the window
    // collapses to the 5-pixel strip.
    struct TCase
    {
        TFlyState eFrom;
        TFlyState eTo;
        bool fFlyOut;
        bool fFlyIn, fOut, fWait;
        bool fStrip;
    };
    using enum TFlyState;
    const TCase aCases[] = {
        {fsClose, fsFlyIn, false, true, false, false, true},
        {fsFlyIn, fsFlyIn, false, true, false, false, false}, // no new strip while sliding in
        {fsFlyIn, fsOpen, false, false, false, false, false},
        {fsFlyIn, fsOpen, true, false, false, true, false},
        {fsOpen, fsOpen, true, false, false, true, false}, // restarts the wait
        {fsOpen, fsFlyOut, true, false, true, false, false},
        {fsFlyOut, fsFlyOut, true, false, true, false, false},
        {fsFlyOut, fsFlyIn, true, true, false, false, true},
        {fsOpen, fsClose, true, false, false, false, false},
    };
    int i = 0;
    for (const TCase& c : aCases) {
        TfmVxFly fm;
        fm.SetFlyOut(c.fFlyOut);
        if (c.eFrom != fsClose) {
            fm.SetFlyState(fsFlyIn);
            fm.SetFlyState(c.eFrom);
        }
        const QRect xBefore = fm.geometry();
        fm.SetFlyState(c.eTo);
        EXPECT_EQ(fm.FlyState(), c.eTo) << i;
        EXPECT_EQ(fm.tmFlyIn->isActive(), c.fFlyIn) << i;
        EXPECT_EQ(fm.tmFlyOut->isActive(), c.fOut) << i;
        EXPECT_EQ(fm.tmWaitForFlyOut->isActive(), c.fWait) << i;
        if (c.fStrip) {
            EXPECT_EQ(fm.width(), 5) << i;
            EXPECT_EQ(fm.x(), iRightEdgeF() - 5) << i;
        } else {
            EXPECT_EQ(fm.geometry(), xBefore) << i;
        }
        ++i;
    }
}

TEST(FlyOut, AnimationSteps)
{
    TfmVxFly fm;
    fm.SetFlyOut(true);
    fm.ShowP();
    ASSERT_EQ(fm.FlyState(), TFlyState::fsFlyIn);
    EXPECT_TRUE(fm.isVisible());
    EXPECT_EQ(fm.width(), 5);
    // Each fly-in step grows the window leftwards by 5 pixels; the right edge stays at the
    // screen edge. A 200-pixel window is in after 39 steps.
    int iSteps = 0;
    while (fm.FlyState() == TFlyState::fsFlyIn && iSteps < 100) {
        const int iLeft = fm.x();
        const int iWidth = fm.width();
        fm.tmFlyInTimer();
        ++iSteps;
        EXPECT_EQ(fm.x(), iLeft - 5);
        EXPECT_EQ(fm.width(), iWidth + 5);
        EXPECT_EQ(fm.x() + fm.width(), iRightEdgeF());
    }
    EXPECT_EQ(iSteps, 39);
    EXPECT_EQ(fm.FlyState(), TFlyState::fsOpen);
    EXPECT_EQ(fm.width(), 200);
    EXPECT_FALSE(fm.tmFlyIn->isActive());
    EXPECT_TRUE(fm.tmWaitForFlyOut->isActive());

    // The wait ends: the window slides out, 5 pixels per step, and closes at 5 or less.
    fm.FlyOutNow();
    ASSERT_EQ(fm.FlyState(), TFlyState::fsFlyOut);
    EXPECT_FALSE(fm.tmWaitForFlyOut->isActive());
    iSteps = 0;
    while (fm.FlyState() == TFlyState::fsFlyOut && iSteps < 100) {
        const int iLeft = fm.x();
        fm.tmFlyOutTimer();
        ++iSteps;
        EXPECT_EQ(fm.x(), iLeft + 5);
    }
    EXPECT_EQ(iSteps, 39);
    EXPECT_EQ(fm.FlyState(), TFlyState::fsClose);
    EXPECT_FALSE(fm.isVisible());
    EXPECT_FALSE(fm.tmFlyOut->isActive());

    // ShowP while sliding out slides in again from the strip.
    fm.ShowP();
    for (int i = 0; i < 39; ++i)
        fm.tmFlyInTimer();
    fm.FlyOutP();
    fm.tmFlyOutTimer();
    fm.tmFlyOutTimer();
    ASSERT_EQ(fm.width(), 190);
    fm.ShowP();
    EXPECT_EQ(fm.FlyState(), TFlyState::fsFlyIn);
    EXPECT_EQ(fm.width(), 5);
    EXPECT_EQ(fm.x(), iRightEdgeF() - 5);
    EXPECT_FALSE(fm.tmFlyOut->isActive());
}

TEST(FlyOut, WithoutFlyOutItStaysOpen)
{
    TfmVxFly fm;
    fm.tmFlyIn->setInterval(1);
    fm.ShowP();
    ASSERT_TRUE(fWaitForF([&] { return fm.FlyState() == TFlyState::fsOpen; }));
    EXPECT_FALSE(fm.tmWaitForFlyOut->isActive());
    // Switching FlyOut on while shown starts the wait; off stops it.
    fm.SetFlyOut(true);
    EXPECT_TRUE(fm.tmWaitForFlyOut->isActive());
    fm.SetFlyOut(false);
    EXPECT_FALSE(fm.tmWaitForFlyOut->isActive());
    // ShowP while open keeps it open.
    fm.ShowP();
    EXPECT_EQ(fm.FlyState(), TFlyState::fsOpen);
    EXPECT_EQ(fm.width(), 200);
}

TEST(FlyOut, WholeCycleOnShortIntervals)
{
    TfmVxFly fm;
    fm.tmFlyIn->setInterval(1);
    fm.tmFlyOut->setInterval(1);
    // Open for an hour, so that the test sees the open state however slow the machine is;
    // then the wait is cut short (a running timer restarts with its new interval).
    fm.tmWaitForFlyOut->setInterval(3600 * 1000);
    fm.SetFlyOut(true);
    fm.ShowP();
    ASSERT_TRUE(fWaitForF([&] { return fm.FlyState() == TFlyState::fsOpen; }));
    EXPECT_TRUE(fm.tmWaitForFlyOut->isActive()) << "the fly-out is on its way";
    fm.tmWaitForFlyOut->setInterval(1);
    ASSERT_TRUE(fWaitForF([&] { return fm.FlyState() == TFlyState::fsClose; }));
    EXPECT_FALSE(fm.isVisible());
    for (const QTimer* t : {fm.tmFlyIn, fm.tmFlyOut, fm.tmWaitForFlyOut})
        EXPECT_FALSE(t->isActive());
}

TEST(FlyStack, ThreeItemsNewestOnTop)
{
    TfmFlyStackTest fm;
    EXPECT_EQ(fm.iWidthFull, 191);
    EXPECT_TRUE(fm.windowTitle().isEmpty());
    fm.AddShowP(u"erste"_s);
    fm.AddShowP(u"zweite"_s);
    fm.AddShowP(u"dritte"_s);
    ASSERT_EQ(fm.Items().size(), 3u);
    QStringList Texts;
    QList<int> Tops;
    for (const auto& x : fm.Items()) {
        auto* lb = qobject_cast<QLabel*>(x->xWc.data());
        ASSERT_NE(lb, nullptr);
        EXPECT_EQ(lb->parentWidget(), fm.pnlStack);
        EXPECT_EQ(lb->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_EQ(TfmVxFlyStack::xOptionsOfItemF(lb), x.get());
        Texts.append(lb->text());
        Tops.append(lb->y());
    }
    EXPECT_EQ(Texts, (QStringList{u"erste"_s, u"zweite"_s, u"dritte"_s}));
    // The third message is on top, the first at the bottom.
    EXPECT_EQ(Tops, (QList<int>{60, 30, 0}));
    // Items' total height plus the fixed 20-pixel caption; the bottom edge on the work area's
    // bottom.
    EXPECT_EQ(fm.height(), 90 + 20);
    EXPECT_EQ(fm.y() + fm.height(), xWorkF().top() + xWorkF().height());
    EXPECT_EQ(fm.pnlStack->height(), 90);
    EXPECT_EQ(fm.FlyState(), TFlyState::fsFlyIn);

    // Fully in, for a look at the stack.
    while (fm.FlyState() == TFlyState::fsFlyIn)
        fm.tmFlyInTimer();
    QDir().mkpath(QStringLiteral(TESSARO_SHOT_DIR));
    EXPECT_TRUE(fm.grab().save(QStringLiteral(TESSARO_SHOT_DIR) + u"/fly_stack.png"_s));
    TestSupport::ExpectWidgetsWholeP(&fm, 4, TestSupport::TControlHeight::CaptionFits);

    // A hidden item and a freed one drop out of the stack.
    fm.Items()[1]->xWc->hide();
    fm.ShowP();
    EXPECT_EQ(fm.height(), 60 + 20);
    EXPECT_EQ(fm.Items()[2]->xWc->y(), 0);
    EXPECT_EQ(fm.Items()[0]->xWc->y(), 30);
    fm.xFreeObj = fm.Items()[2]->xWc.data();
    fm.tmFree->start();
    ASSERT_TRUE(fWaitForF([&] { return fm.Items()[2]->xWc.isNull(); }));
    EXPECT_FALSE(fm.tmFree->isActive());
    fm.ShowP();
    EXPECT_EQ(fm.height(), 30 + 20);
    EXPECT_EQ(fm.Items()[0]->xWc->y(), 0);
    EXPECT_EQ(fm.y() + fm.height(), xWorkF().top() + xWorkF().height());

    // Hiding keeps the messages; ClearCloseP removes them with their items and hides.
    QPointer<QWidget> xFirst = fm.Items()[0]->xWc.data();
    fm.close();
    EXPECT_EQ(fm.Items().size(), 3u);
    fm.ShowP();
    fm.ClearAndClose();
    EXPECT_TRUE(fm.Items().empty());
    EXPECT_TRUE(xFirst.isNull());
    EXPECT_FALSE(fm.isVisible());
}

TEST(FlyStack, AddChecksItsPreconditions)
{
    struct TCase
    {
        const char* sName;
        bool fStack;
        bool fStackOptions;
        QString sMessage;
    };
    const TCase aCases[] = {
        {"no item stack", false, true, u"Fly: No item stack defined"_s},
        {"wrong options", true, false, u"Fly: Invalid option class"_s},
    };
    for (const TCase& c : aCases) {
        TfmFlyStackTest fm(c.fStack);
        std::unique_ptr<TVxFlyAddOptions> xOptions;
        if (c.fStackOptions)
            xOptions = std::make_unique<TVxFlyStackAddOptions>(u"x"_s);
        else
            xOptions = std::make_unique<TOtherOptions>();
        try {
            fm.AddP(std::move(xOptions));
            ADD_FAILURE() << c.sName << ": no exception";
        } catch (const EAssertionFailed& E) {
            EXPECT_TRUE(E.Message().startsWith(c.sMessage + u" (Vx/GUI/VxFlyStack.cpp, line "_s))
                << E.Message().toStdString();
        }
        EXPECT_TRUE(fm.Items().empty()) << c.sName;
        EXPECT_TRUE(fm.pnlStack->findChildren<QLabel*>().isEmpty()) << c.sName;
    }
}

#include "FlyTest.moc"
