// The item-frame list without a display: adding, deleting and moving items, the enabled state
// of the four actions, the minimum number of items, the limit of "Hinzufügen", walking the
// selection, and how items learn whether they go with their list or on their own.

#include "Vx/GUI/VxFrList.h"
#include "tests/support/WidgetLayoutCheck.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// An item of height 20 that records its hooks and how it was destroyed.
class TRecLitem : public TfrVxFrLitem
{
    Q_OBJECT

public:
    explicit TRecLitem(TfrVxFrList* AOwner) : TfrVxFrLitem(AOwner)
    {
        resize(211, 20);
        edText = new QLineEdit(this);
        edText->setGeometry(2, 0, 100, 20);
    }
    ~TRecLitem() override
    {
        if (Events != nullptr)
            Events->append(objectName() + (parentWidget() != nullptr ? u" deleted"_s : u" torn down"_s));
    }
    void InitP() override { iInitCount++; }
    void DoSelectedP() override { Log.append(u"sel"_s); }
    void DoDeselectedP() override { Log.append(u"desel"_s); }

    int iInitCount = 0;
    QStringList Log;
    QLineEdit* edText = nullptr;
    static inline QStringList* Events = nullptr;
};

class TRecList : public TfrVxFrList
{
    Q_OBJECT

public:
    TRecList()
    {
        xClassItem = TfrVxFrLitemClass::Of<TRecLitem>();
        resize(211, 343);
    }
    void ListItemChangedP() override { iChanged++; }
    int iChanged = 0;
};

struct TActions
{
    bool fAdd, fDelete, fUp, fDown;
    friend bool operator==(const TActions&, const TActions&) = default;
};

TActions ActionsF(const TfrVxFrList& fr)
{
    return {fr.acAdd->isEnabled(), fr.acDelete->isEnabled(), fr.acMoveUp->isEnabled(), fr.acMoveDown->isEnabled()};
}

std::ostream& operator<<(std::ostream& os, const TActions& a)
{
    return os << "add " << a.fAdd << " delete " << a.fDelete << " up " << a.fUp << " down " << a.fDown;
}

QStringList NamesF(const TfrVxFrList& fr)
{
    QStringList s;
    for (const TfrVxFrLitem* x : fr.xList)
        s.append(x->objectName());
    return s;
}

// The items as the user sees them, top to bottom.
QStringList ShownF(const TfrVxFrList& fr)
{
    std::vector<const TfrVxFrLitem*> v(fr.xList.cbegin(), fr.xList.cend());
    std::sort(v.begin(), v.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
    QStringList s;
    for (const TfrVxFrLitem* x : v)
        s.append(x->objectName());
    return s;
}

QString SelF(const TfrVxFrList& fr)
{
    return fr.FrLitem() != nullptr ? fr.FrLitem()->objectName() : u"-"_s;
}

void AddP(TfrVxFrList& fr, int n)
{
    for (int i = 0; i < n; ++i)
        fr.acAdd->trigger();
}

} // namespace

TEST(FrList, DesignBeforeTheFirstItem)
{
    TRecList fr;
    EXPECT_EQ(fr.lbTitle->text(), u"List"_s);
    EXPECT_EQ(fr.Count(), 0);
    EXPECT_EQ(fr.FrLitem(), nullptr);
    EXPECT_EQ(ActionsF(fr), (TActions{true, true, true, true}));
    EXPECT_EQ(fr.acAdd->text(), u"Hinzufügen"_s);
    EXPECT_EQ(fr.acDelete->text(), u"Entfernen"_s);
    EXPECT_EQ(fr.acMoveUp->text(), u"Nach oben"_s);
    EXPECT_EQ(fr.acMoveDown->text(), u"Nach unten"_s);
    EXPECT_EQ(fr.ppm->actions(), (QList<QAction*>{fr.acAdd, fr.acDelete, fr.acMoveUp, fr.acMoveDown}));
}

TEST(FrList, AddSelectsTheNewItemAndNamesItUniquely)
{
    TRecList fr;
    AddP(fr, 1);
    ASSERT_EQ(fr.Count(), 1);
    auto* xLi = qobject_cast<TRecLitem*>(fr.xList[0]);
    ASSERT_NE(xLi, nullptr);
    EXPECT_EQ(xLi->iInitCount, 1) << "InitP runs once, in the item's own class";
    EXPECT_EQ(xLi->xFrList, &fr);
    EXPECT_EQ(xLi->Index(), 0);
    EXPECT_EQ(fr.FrLitem(), xLi);
    EXPECT_EQ(xLi->Log, QStringList{u"sel"_s});
    EXPECT_EQ(ActionsF(fr), (TActions{true, true, false, false}));

    AddP(fr, 2);
    EXPECT_EQ(NamesF(fr), (QStringList{u"frVi0"_s, u"frVi1"_s, u"frVi2"_s}));
    EXPECT_EQ(ShownF(fr), NamesF(fr)) << "new items land below the others";
    EXPECT_EQ(SelF(fr), u"frVi2"_s);
    EXPECT_EQ(xLi->Log, (QStringList{u"sel"_s, u"desel"_s}));

    // A freed name is the next one given.
    fr.fDeleteF(fr.xList[0]);
    AddP(fr, 1);
    EXPECT_EQ(NamesF(fr), (QStringList{u"frVi1"_s, u"frVi2"_s, u"frVi0"_s}));
}

TEST(FrList, DeleteSelectsTheFollowerOrTheNewLast)
{
    struct TCase
    {
        const char* sName;
        int iItems;
        int iDelete;
        QStringList Left;
        QString sSel;
        TActions eActions;
    };
    const std::vector<TCase> Cases{
        {"middle of three", 3, 1, {u"frVi0"_s, u"frVi2"_s}, u"frVi2"_s, {true, true, true, false}},
        {"first of three", 3, 0, {u"frVi1"_s, u"frVi2"_s}, u"frVi1"_s, {true, true, false, true}},
        {"last of three", 3, 2, {u"frVi0"_s, u"frVi1"_s}, u"frVi1"_s, {true, true, true, false}},
        {"the only item", 1, 0, {}, u"-"_s, {true, false, false, false}},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.sName);
        TRecList fr;
        AddP(fr, c.iItems);
        fr.SetFrLitem(fr.xList[c.iDelete]);
        fr.acDelete->trigger();
        EXPECT_EQ(NamesF(fr), c.Left);
        EXPECT_EQ(ShownF(fr), c.Left);
        EXPECT_EQ(SelF(fr), c.sSel);
        EXPECT_EQ(ActionsF(fr), c.eActions);
    }
    TRecList fr;
    EXPECT_FALSE(fr.fDeleteF(nullptr));
    fr.acDelete->trigger(); // nothing selected: nothing happens
    EXPECT_EQ(fr.Count(), 0);
}

TEST(FrList, ActionsFollowSelectionAndPosition)
{
    struct TCase
    {
        int iItems;
        int iSel; // -1: none
        TActions eActions;
    };
    const std::vector<TCase> Cases{
        {1, 0, {true, true, false, false}}, {2, 0, {true, true, false, true}},    {2, 1, {true, true, true, false}},
        {3, 1, {true, true, true, true}},   {3, -1, {true, false, false, false}},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(testing::Message() << c.iItems << " items, selected " << c.iSel);
        TRecList fr;
        AddP(fr, c.iItems);
        fr.SetFrLitem(c.iSel >= 0 ? fr.xList[c.iSel] : nullptr);
        EXPECT_EQ(ActionsF(fr), c.eActions);
    }
}

TEST(FrList, MinItems)
{
    TRecList fr;
    fr.SetMinItems(2);
    EXPECT_EQ(fr.Count(), 2) << "setting the minimum fills the list";
    EXPECT_FALSE(fr.acDelete->isEnabled());
    fr.acDelete->trigger();
    EXPECT_EQ(fr.Count(), 2) << "a disabled action does nothing";
    fr.SetMinItems(3);
    EXPECT_EQ(fr.Count(), 3);
    EXPECT_FALSE(fr.acDelete->isEnabled());
    AddP(fr, 1);
    EXPECT_TRUE(fr.acDelete->isEnabled());
    fr.SetMinItems(1);
    EXPECT_EQ(fr.Count(), 4) << "a lower minimum removes nothing";
}

TEST(FrList, AddStopsAtTheLimitButTheProgramMayGoBeyond)
{
    TRecList fr;
    AddP(fr, TfrVxFrList::iItemsMax - 1);
    EXPECT_TRUE(fr.acAdd->isEnabled());
    AddP(fr, 1);
    EXPECT_EQ(fr.Count(), 100);
    EXPECT_FALSE(fr.acAdd->isEnabled());
    AddP(fr, 1);
    fr.acAddExecute();
    EXPECT_EQ(fr.Count(), 100);
    fr.xItemAddF();
    EXPECT_EQ(fr.Count(), 101);
    fr.fDeleteF(fr.xList[5]);
    fr.fDeleteF(fr.xList[5]);
    EXPECT_TRUE(fr.acAdd->isEnabled());
}

TEST(FrList, MoveShiftIsTenPercentPastTheNeighbour)
{
    struct TCase
    {
        int iHeight, d, iShift;
    };
    // Halves go to the even neighbour.
    const std::vector<TCase> Cases{{20, 1, 22}, {20, -1, -22}, {25, 1, 28}, {15, 1, 16}, {27, -1, -30}, {0, 1, 0}};
    for (const TCase& c : Cases)
        EXPECT_EQ(TfrVxFrList::iMoveShiftF(c.iHeight, c.d), c.iShift) << c.iHeight << " " << c.d;
}

TEST(FrList, MoveUpAndDown)
{
    TRecList fr;
    fr.show();
    AddP(fr, 3);
    const int iChanged = fr.iChanged;
    fr.SetFrLitem(fr.xList[0]);
    EXPECT_FALSE(fr.acMoveUp->isEnabled());
    fr.acMoveUpExecute(); // first item: nothing moves
    EXPECT_EQ(NamesF(fr), (QStringList{u"frVi0"_s, u"frVi1"_s, u"frVi2"_s}));

    fr.acMoveDown->trigger();
    EXPECT_EQ(NamesF(fr), (QStringList{u"frVi1"_s, u"frVi0"_s, u"frVi2"_s}));
    EXPECT_EQ(ShownF(fr), NamesF(fr));
    EXPECT_EQ(fr.xList[1]->y(), 20);
    EXPECT_EQ(SelF(fr), u"frVi0"_s) << "the moved item stays selected";
    EXPECT_EQ(ActionsF(fr), (TActions{true, true, true, true}));
    fr.acMoveDown->trigger();
    EXPECT_EQ(ShownF(fr), (QStringList{u"frVi1"_s, u"frVi2"_s, u"frVi0"_s}));
    EXPECT_EQ(ActionsF(fr), (TActions{true, true, true, false}));
    fr.acMoveDownExecute(); // last item: nothing moves
    EXPECT_EQ(NamesF(fr), (QStringList{u"frVi1"_s, u"frVi2"_s, u"frVi0"_s}));

    fr.acMoveUp->trigger();
    fr.acMoveUp->trigger();
    EXPECT_EQ(NamesF(fr), (QStringList{u"frVi0"_s, u"frVi1"_s, u"frVi2"_s}));
    EXPECT_EQ(ShownF(fr), NamesF(fr));
    EXPECT_EQ(fr.xList[0]->y(), 0);
    EXPECT_GT(fr.iChanged, iChanged) << "moves are announced to the list";
}

TEST(FrList, NextAndPrevious)
{
    TRecList fr;
    EXPECT_FALSE(fr.fItemFirstOkF());
    EXPECT_FALSE(fr.fNextF());
    EXPECT_FALSE(fr.fPrevF());
    AddP(fr, 3);
    fr.SetFrLitem(nullptr);
    EXPECT_FALSE(fr.fNextF()) << "nothing selected";
    EXPECT_FALSE(fr.fPrevF()) << "nothing selected";
    EXPECT_EQ(SelF(fr), u"-"_s);

    EXPECT_TRUE(fr.fItemFirstOkF());
    EXPECT_EQ(SelF(fr), u"frVi0"_s);
    EXPECT_FALSE(fr.fPrevF());
    EXPECT_EQ(SelF(fr), u"frVi0"_s);
    EXPECT_TRUE(fr.fNextF());
    EXPECT_TRUE(fr.fNextF());
    EXPECT_EQ(SelF(fr), u"frVi2"_s);
    EXPECT_FALSE(fr.fNextF());
    EXPECT_EQ(SelF(fr), u"frVi2"_s);
    EXPECT_TRUE(fr.fPrevF());
    EXPECT_EQ(SelF(fr), u"frVi1"_s);

    QStringList Visited;
    fr.IterateItemsP([&](TfrVxFrLitem* x) { Visited.append(x->objectName()); });
    EXPECT_EQ(Visited, NamesF(fr));
}

TEST(FrList, ClickOrFocusSelectsTheItem)
{
    TRecList fr;
    fr.show();
    // Focus reaches a widget only in the active window: without it the focus half below
    // would show nothing.
    fr.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fr));
    AddP(fr, 3);
    auto* xFirst = qobject_cast<TRecLitem*>(fr.xList[0]);
    QTest::mouseClick(xFirst, Qt::LeftButton, {}, QPoint(150, 5));
    EXPECT_EQ(fr.FrLitem(), xFirst);
    EXPECT_EQ(xFirst->backgroundRole(), QPalette::Highlight);

    auto* xSecond = qobject_cast<TRecLitem*>(fr.xList[1]);
    xSecond->edText->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == xSecond->edText; }));
    EXPECT_EQ(fr.FrLitem(), xSecond);
    EXPECT_EQ(xSecond->backgroundRole(), QPalette::Highlight);
    xFirst->edText->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == xFirst->edText; }));
    EXPECT_EQ(xSecond->backgroundRole(), QPalette::Button) << "focus left the item";
    EXPECT_EQ(fr.FrLitem(), xFirst);
    EXPECT_EQ(xFirst->backgroundRole(), QPalette::Highlight);
}

TEST(FrList, ItemsKnowWhetherTheyGoAloneOrWithTheList)
{
    QStringList Events;
    TRecLitem::Events = &Events;
    {
        TRecList fr;
        AddP(fr, 4);
        fr.fDeleteF(fr.xList[1]);
        EXPECT_EQ(Events, QStringList{u"frVi1 deleted"_s});
        Events.clear();
        auto* xList = new TRecList;
        AddP(*xList, 2);
        xList->ClearP();
        EXPECT_EQ(Events, (QStringList{u"frVi1 deleted"_s, u"frVi0 deleted"_s})) << "ClearP goes last to first";
        EXPECT_EQ(xList->FrLitem(), nullptr);
        delete xList;
        Events.clear();
    }
    EXPECT_EQ(Events, (QStringList{u"frVi0 torn down"_s, u"frVi2 torn down"_s, u"frVi3 torn down"_s}));
    TRecLitem::Events = nullptr;
}

TEST(FrList, Screenshot)
{
    TRecList fr;
    fr.lbTitle->setText(u"Einträge"_s);
    fr.lbTitle->adjustSize(); // as the lists of the program size their titles
    fr.show();
    AddP(fr, 4);
    for (TfrVxFrLitem* x : fr.xList)
        qobject_cast<TRecLitem*>(x)->edText->setText(x->objectName());
    fr.SetFrLitem(fr.xList[1]);
    fr.xList[1]->FrameEnter();
    QApplication::processEvents();
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(TESSARO_SHOT_DIR)));
    EXPECT_TRUE(fr.grab().save(QStringLiteral(TESSARO_SHOT_DIR) + u"/frlist.png"_s));
    // what the picture shows: the title and the four items whole, none over another, all inside
    // the list and beside its scroll bar
    TestSupport::ExpectWidgetsWholeP(&fr, 6, TestSupport::TControlHeight::CaptionFits, fr.sbx->viewport());
}

#include "FrListTest.moc"
