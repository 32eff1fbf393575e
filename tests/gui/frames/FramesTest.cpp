// Managed frames: names and the registry, the life-cycle log lines in their order, the
// settings stores, close with deferred free, the single instance per class, the page a frame
// takes along, and the active flag.

#include "Vx/GUI/VxFr.h"
#include "Vx/GUI/VxGui.h"
#include "Vx/GUI/VxIniGui.h"
#include "Vx/GUI/VxRes.h"
#include "Vx/core/VxConsole.h"
#include "platform/ini/IniFile.h"
#include "tests/support/StderrCapture.h"
#include "tests/support/TestGlue.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetLayoutCheck.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;
using TestSupport::fWaitForF;

// A frame that registers a check box in each store and counts its hooks.
class TfrVxProbe : public TfrVx
{
    Q_OBJECT

public:
    TfrVxProbe(QWidget* AOwner, TCreateKey Key) : TfrVx(AOwner, Key)
    {
        cbxKeep = new QCheckBox(u"Behalten"_s, this);
        cbxKeep->setObjectName(u"cbxKeep"_s);
        cbxOnShow = new QCheckBox(u"Beim Zeigen"_s, this);
        cbxOnShow->setObjectName(u"cbxOnShow"_s);
        cbxOnShow->move(0, 24);
    }

    void InitP() override
    {
        TfrVx::InitP();
        ++iInitCalls;
        fStoreAtInit = xRegConf != nullptr;
        ConfigItemAddP(cbxKeep);
        ConfigItemAddOnShowP(cbxOnShow);
        if (fFailInit)
            throw EOwnGeneral(u"init failed"_s);
    }
    void ResizeFinalP() override { ++iResizeFinalCalls; }

    QCheckBox* cbxKeep = nullptr;
    QCheckBox* cbxOnShow = nullptr;
    int iInitCalls = 0;
    int iResizeFinalCalls = 0;
    bool fStoreAtInit = false;
    static inline bool fFailInit = false;
};

// Another class, derived from the probe, that keeps its single instance in a slot of its own.
class TfrVxSingle : public TfrVxProbe
{
    Q_OBJECT

public:
    using TfrVxProbe::TfrVxProbe;

    static void FrBaseSetP(TfrVx* xFr) { xFrBase = xFr; }
    static TfrVx* xFrBaseF() { return xFrBase; }
    static inline QPointer<TfrVx> xFrBase;
};

// A class whose HideP override must run at destruction too.
class TfrVxOwnHide : public TfrVx
{
    Q_OBJECT

public:
    using TfrVx::TfrVx;
    ~TfrVxOwnHide() override { BeforeDestructionP(); }

    void HideP() override
    {
        TfrVx::HideP();
        HideCalls.append(u"own hide, destroying "_s + (fDestroyingF() ? u"yes"_s : u"no"_s));
    }
    static inline QStringList HideCalls;
};

namespace {

class FramesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(xDir.isValid());
        xIni = std::make_unique<TIniFile>(xDir.filePath(u"frames.ini"_s));
        xIniGlobal = xIni.get();
        xHost = std::make_unique<TForm>();
        xHost->setObjectName(u"fmMain"_s);
        xHost->resize(500, 360);
        new QVBoxLayout(xHost.get());
        xTabs = new QTabWidget(xHost.get());
        xHost->layout()->addWidget(xTabs);
        xTabs->addTab(new QWidget(), u"Optionen"_s);
        SetMainFormP(xHost.get());
        TestGlue::ClearLogP();
    }

    void TearDown() override
    {
        xHost.reset();
        SetMainFormP(nullptr);
        xIniGlobal = nullptr;
        xIni.reset();
        TfrVxProbe::fFailInit = false;
    }

    // A new page of the tab widget.
    QWidget* xPageF(const QString& sCaption)
    {
        auto* xPage = new QWidget();
        xPage->setObjectName(u"tsh"_s + sCaption);
        xTabs->addTab(xPage, sCaption);
        return xPage;
    }

    // Lines of the log that name sName.
    static QStringList LinesOfF(const QString& sName)
    {
        QStringList Result;
        for (const QString& s : TestGlue::LogLinesF())
            if (s.endsWith(u'[' + sName + u']'))
                Result.append(s);
        return Result;
    }

    QTemporaryDir xDir;
    std::unique_ptr<TIniFile> xIni;
    std::unique_ptr<TForm> xHost;
    QTabWidget* xTabs = nullptr;
};

TEST_F(FramesTest, NamesTakeTheSmallestFreeNumberAmongTheOwnersComponents)
{
    auto* a = TFrameVx::xCreateF<TfrVxProbe>(xHost.get());
    auto* b = TFrameVx::xCreateF<TfrVxProbe>(xHost.get());
    EXPECT_EQ(a->objectName(), u"frTfrVxProbe0"_s);
    EXPECT_EQ(b->objectName(), u"frTfrVxProbe1"_s);
    delete a;
    auto* c = TFrameVx::xCreateF<TfrVxProbe>(xHost.get());
    EXPECT_EQ(c->objectName(), u"frTfrVxProbe0"_s);
    // Another owner counts on its own.
    QWidget xOther;
    auto* d = TFrameVx::xCreateF<TfrVxProbe>(&xOther);
    EXPECT_EQ(d->objectName(), u"frTfrVxProbe0"_s);
    // The log's creation line carries the design name, before the frame is renamed.
    EXPECT_EQ(TestGlue::LogLinesF().first(), u"Create [frVxProbe]"_s);
    EXPECT_EQ(TfrVx::sFrKeyF<TfrVxProbe>(), u"VxProbe"_s);
}

TEST_F(FramesTest, RegistryListsLiveFramesInCreationOrderAndFindsByClass)
{
    EXPECT_EQ(TVxFrames::F().xFrOfClassF(TfrVxProbe::staticMetaObject), nullptr);
    auto* a = TFrameVx::xCreateF<TfrVxProbe>(xHost.get());
    auto* b = TFrameVx::xCreateF<TfrVxSingle>(xHost.get());
    auto* c = TFrameVx::xCreateF<TfrVx>(xHost.get());
    EXPECT_EQ(TVxFrames::F().List(), (QList<TfrVx*>{a, b, c}));
    // A class or a descendant of it, from the oldest on.
    EXPECT_EQ(TVxFrames::F().xFrOfClassF(TfrVx::staticMetaObject), a);
    EXPECT_EQ(TVxFrames::F().xFrOfClassF<TfrVxProbe>(), a);
    EXPECT_EQ(TVxFrames::F().xFrOfClassF<TfrVxSingle>(), b);
    delete a;
    EXPECT_EQ(TVxFrames::F().List(), (QList<TfrVx*>{b, c}));
    EXPECT_EQ(TVxFrames::F().xFrOfClassF<TfrVxProbe>(), b);
    delete b;
    delete c;
    EXPECT_EQ(TVxFrames::F().Count(), 0);
}

TEST_F(FramesTest, LifeCycleLinesInTheirOrder)
{
    struct TCase
    {
        const char* sWhat;
        bool fHideFirst;
        QStringList Expected; // %1: the frame's name
    };
    const TCase Cases[] = {
        {"shown, hidden, destroyed", true, {u"Show [%1]"_s, u"Hide [%1]"_s, u"Destroy [%1]"_s}},
        // Destroyed without a hide: the hide line follows the destroy line.
        {"destroyed while shown", false, {u"Show [%1]"_s, u"Destroy [%1]"_s, u"Hide [%1]"_s}},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.sWhat);
        TestGlue::ClearLogP();
        auto* x = TFrameVx::xCreateF<TfrVxProbe>(xPageF(u"MQTT"_s));
        const QString sName = x->objectName();
        x->ShowP();
        if (c.fHideFirst) {
            x->HideP();
            EXPECT_TRUE(x->fHidingF());
        }
        delete x;
        QStringList Expected{u"Create [frVxProbe]"_s};
        for (const QString& s : c.Expected)
            Expected.append(s.arg(sName));
        EXPECT_EQ(TestGlue::LogLinesF(), Expected);
    }
}

TEST_F(FramesTest, DescendantsHideOverrideRunsAtDestructionWhenItAsksForIt)
{
    TfrVxOwnHide::HideCalls.clear();
    auto* x = TFrameVx::xCreateF<TfrVxOwnHide>(xHost.get());
    const QString sName = x->objectName();
    delete x;
    EXPECT_EQ(TfrVxOwnHide::HideCalls, QStringList{u"own hide, destroying yes"_s});
    EXPECT_EQ(LinesOfF(sName), (QStringList{u"Destroy [%1]"_s.arg(sName), u"Hide [%1]"_s.arg(sName)}));
    EXPECT_EQ(TVxFrames::F().Count(), 0);
}

TEST_F(FramesTest, DescendantsInitRunsInConstructionAndLoadsTheStoreAtOnce)
{
    xIni->WriteBoolP(u"TfrVxProbe0"_s, u"cbxKeep"_s, true);
    xIni->WriteBoolP(u"TfrVxProbe0"_s, u"cbxOnShow"_s, true);
    auto* x = TFrameVx::xCreateF<TfrVxProbe>(xHost.get());
    EXPECT_EQ(x->iInitCalls, 1);
    EXPECT_TRUE(x->fStoreAtInit);
    EXPECT_EQ(x->wLCID, 7);
    // Loaded right after InitP, under the frame's new name ...
    EXPECT_TRUE(x->cbxKeep->isChecked());
    // ... while the on-show store waits for the first timer tick.
    EXPECT_FALSE(x->cbxOnShow->isChecked());
    EXPECT_FALSE(x->fShowDoneF());
    EXPECT_TRUE(x->tmInit->isActive());
    EXPECT_EQ(x->tmInit->interval(), 200);
    ASSERT_TRUE(fWaitForF([&] { return x->fShowDoneF(); }));
    EXPECT_TRUE(x->cbxOnShow->isChecked());
    EXPECT_FALSE(x->tmInit->isActive());

    // Destroying the frame writes both stores.
    x->cbxKeep->setChecked(false);
    x->cbxOnShow->setChecked(false);
    delete x;
    EXPECT_FALSE(xIni->fReadBoolF(u"TfrVxProbe0"_s, u"cbxKeep"_s, true));
    EXPECT_FALSE(xIni->fReadBoolF(u"TfrVxProbe0"_s, u"cbxOnShow"_s, true));
}

TEST_F(FramesTest, CloseActionAfterInit)
{
    auto* x = TFrameVx::xCreateF<TfrVxProbe>(xHost.get());
    EXPECT_EQ(x->acFrClose->text(), u"Schließen"_s);
    EXPECT_EQ(x->acFrClose->toolTip(), u"Schließen"_s);
    EXPECT_EQ(x->acFrClose->property("category").toString(), u"Frame"_s);
    EXPECT_EQ(iImageIndexF(x->acFrClose), VxImg::iImgFrClose);
    EXPECT_EQ(x->acFrClose->icon().pixmap(16, 16).toImage(),
              TfmVxRes::F()->iml16->xPixmapF(VxImg::iImgFrClose).toImage());
    EXPECT_TRUE(x->CanClose());
    EXPECT_TRUE(x->fCanCloseF());
    EXPECT_TRUE(x->acFrClose->isVisible());
    EXPECT_TRUE(x->FreeOnClose());
    EXPECT_TRUE(x->mniPopIntView->actions().contains(x->acFrClose));
    EXPECT_EQ(x->mniPopIntView->title(), u"Ansicht"_s);
    x->SetCanClose(false);
    EXPECT_FALSE(x->acFrClose->isVisible());
    delete x;
}

TEST_F(FramesTest, CloseHidesAtOnceAndFreesShortlyAfterwardsWithItsPage)
{
    QWidget* xPage = xPageF(u"MQTT"_s);
    QPointer<QWidget> xPageGuard = xPage;
    const int iTabs = xTabs->count();
    auto* xFr = TFrameVx::xCreateF<TfrVxProbe>(xPage);
    QPointer<TfrVxProbe> x = xFr;
    SetAlignP(xFr, TAlign::alClient);
    const QString sName = xFr->objectName();
    xHost->show();

    xFr->acFrClose->trigger();
    // Hidden at once, still alive and registered while the handler returns.
    EXPECT_EQ(LinesOfF(sName), QStringList{u"Hide [%1]"_s.arg(sName)});
    ASSERT_NE(x, nullptr);
    EXPECT_TRUE(TVxFrames::F().fContainsF(xFr));
    EXPECT_FALSE(xFr->fVisibleF());
    EXPECT_EQ(xFr->parent(), nullptr);
    EXPECT_EQ(TfmVxRes::F()->PendingFreeF(), QList<QObject*>{xFr});

    ASSERT_TRUE(fWaitForF([&] { return x == nullptr; }));
    EXPECT_EQ(LinesOfF(sName), (QStringList{u"Hide [%1]"_s.arg(sName), u"Destroy [%1]"_s.arg(sName)}));
    EXPECT_EQ(TVxFrames::F().Count(), 0);
    EXPECT_EQ(xPageGuard, nullptr);
    EXPECT_EQ(xTabs->count(), iTabs - 1);
}

TEST_F(FramesTest, EveryActionOfTheFrameIsTraced)
{
    auto* xFr = TFrameVx::xCreateF<TfrVxProbe>(xPageF(u"MQTT"_s));
    QPointer<TfrVxProbe> x = xFr;
    QString sTrace;
    {
        TStderrCapture xCapture;
        xFr->acFrClose->trigger();
        sTrace = xCapture.sTextF();
    }
    // The trace names the action and the form; the action's own handler ran as well.
    EXPECT_TRUE(sTrace.contains(u"S:1|2|Exec Schließen [Main]\n"_s)) << sTrace.toStdString();
    EXPECT_TRUE(xFr->fHidingF());
    ASSERT_TRUE(fWaitForF([&] { return x == nullptr; }));
}

TEST_F(FramesTest, CloseWithoutFreeOnCloseOnlyHides)
{
    auto* x = TFrameVx::xCreateF<TfrVxProbe>(xPageF(u"MQTT"_s));
    x->SetFreeOnClose(false);
    x->acFrClose->trigger();
    EXPECT_FALSE(x->fVisibleF());
    EXPECT_NE(x->parent(), nullptr);
    EXPECT_TRUE(TfmVxRes::F()->PendingFreeF().isEmpty());
    delete x;
}

TEST_F(FramesTest, PageGoesWithTheFrameButOnlyAPageTheFrameSitsOnDirectly)
{
    const int iTabs = xTabs->count();
    QPointer<QWidget> xPage = xPageF(u"MQTT"_s);
    delete TFrameVx::xCreateF<TfrVxProbe>(xPage);
    EXPECT_EQ(xPage, nullptr);
    EXPECT_EQ(xTabs->count(), iTabs);

    // A frame on a panel of a page leaves the page alone.
    QPointer<QWidget> xPage2 = xPageF(u"Log"_s);
    auto* xPanel = new TPanel(xPage2);
    delete TFrameVx::xCreateF<TfrVxProbe>(xPanel);
    EXPECT_NE(xPage2, nullptr);
    EXPECT_NE(xPage2->findChild<TPanel*>(), nullptr);
}

TEST_F(FramesTest, FramesDestroyedWithTheirWindowLogAndUnregister)
{
    auto* a = TFrameVx::xCreateF<TfrVxProbe>(xHost.get());
    auto* b = TFrameVx::xCreateF<TfrVxProbe>(xHost.get());
    a->setParent(xPageF(u"MQTT"_s));
    b->setParent(xPageF(u"Log"_s));
    const QString sA = a->objectName();
    const QString sB = b->objectName();
    xHost->show();
    xHost.reset();
    EXPECT_EQ(TVxFrames::F().Count(), 0);
    EXPECT_EQ(LinesOfF(sA), (QStringList{u"Destroy [%1]"_s.arg(sA), u"Hide [%1]"_s.arg(sA)}));
    EXPECT_EQ(LinesOfF(sB), (QStringList{u"Destroy [%1]"_s.arg(sB), u"Hide [%1]"_s.arg(sB)}));
    // The pages' deferred deletes were dropped with them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(FramesTest, CreateOnceTwiceGivesOneHiddenUniqueFrame)
{
    struct TCase
    {
        const char* sWhat;
        TfrVx* (*Once)(QWidget*);
        TfrVx* (*Slot)();
    };
    const TCase Cases[] = {
        {"found in the registry", [](QWidget* o) -> TfrVx* { return TfrVx::xCreateOnceF<TfrVxProbe>(o); },
         [] { return TfrVxProbe::xFrBaseF(); }},
        {"kept in the class's slot", [](QWidget* o) -> TfrVx* { return TfrVx::xCreateOnceF<TfrVxSingle>(o); },
         [] { return TfrVxSingle::xFrBaseF(); }},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.sWhat);
        TestGlue::ClearLogP();
        xHost->show();
        TfrVx* a = c.Once(nullptr); // the main form is the owner
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->parent(), xHost.get());
        a->ShowP();
        TfrVx* b = c.Once(xHost.get());
        EXPECT_EQ(a, b);
        EXPECT_EQ(TVxFrames::F().Count(), 1);
        EXPECT_EQ(TestGlue::LogLinesF().filter(u"Create ["_s).size(), 1);
        EXPECT_TRUE(a->fUnique);
        // Hidden even though it was shown; the first tick shows it again.
        EXPECT_FALSE(a->fVisibleF());
        ASSERT_TRUE(fWaitForF([&] { return a->fShowDoneF(); }));
        EXPECT_TRUE(a->fVisibleF());
        EXPECT_EQ(TestGlue::LogLinesF().filter(u"Show ["_s).size(), 2);
        EXPECT_EQ(c.Slot() == nullptr, qobject_cast<TfrVxSingle*>(a) == nullptr);
        delete a;
        EXPECT_EQ(c.Slot(), nullptr);
    }
}

TEST_F(FramesTest, CreateOnceIntoAVariableCreatesOnlyWhileItIsEmpty)
{
    TfrVxProbe* xFr = nullptr;
    EXPECT_TRUE(TFrameVx::fCreateOnceF(xFr, xHost.get()));
    ASSERT_NE(xFr, nullptr);
    EXPECT_EQ(xFr->parent(), xHost.get());
    TfrVxProbe* const xFirst = xFr;
    EXPECT_FALSE(TFrameVx::fCreateOnceF(xFr, xHost.get()));
    EXPECT_EQ(xFr, xFirst);
    EXPECT_EQ(TVxFrames::F().Count(), 1);
    delete xFr;
}

TEST_F(FramesTest, DestroyingAnotherFrameOfTheClassKeepsTheSingleInstance)
{
    TfrVx* xOnce = TfrVx::xCreateOnceF<TfrVxSingle>(xHost.get());
    delete TFrameVx::xCreateF<TfrVxSingle>(xHost.get());
    EXPECT_EQ(TfrVxSingle::xFrBaseF(), xOnce);
    EXPECT_EQ(TfrVx::xCreateOnceF<TfrVxSingle>(xHost.get()), xOnce);
    delete xOnce;
}

TEST_F(FramesTest, CreateOnceShowPlacesAlignsAndShows)
{
    xHost->show();
    QWidget* xPage = xPageF(u"MQTT"_s);
    auto* x = TfrVx::xCreateOnceShowF<TfrVxProbe>(xHost.get(), xPage);
    EXPECT_EQ(x->parentWidget(), xPage);
    EXPECT_EQ(eAlignF(x), TAlign::alClient);
    EXPECT_TRUE(x->isVisible());
    EXPECT_EQ(xTabs->currentWidget(), xPage);
    EXPECT_EQ(TestGlue::LogLinesF().last(), u"Show [%1]"_s.arg(x->objectName()));
    delete x;
}

TEST_F(FramesTest, FrameThatFailsInitIsDestroyedAndTheErrorGoesOn)
{
    TfrVxProbe::fFailInit = true;
    EXPECT_THROW(TFrameVx::xCreateF<TfrVxProbe>(xHost.get()), EOwnGeneral);
    EXPECT_EQ(TVxFrames::F().Count(), 0);
    EXPECT_EQ(TestGlue::LogLinesF().filter(u"Destroy ["_s).size(), 1);
    EXPECT_EQ(xHost->findChild<TfrVxProbe*>(), nullptr);
}

TEST_F(FramesTest, FormOfTheFrame)
{
    auto* x = TFrameVx::xCreateF<TfrVxProbe>(xPageF(u"MQTT"_s));
    EXPECT_EQ(x->xFmF(), xHost.get());
    x->setParent(nullptr);
    try {
        x->xFmF();
        ADD_FAILURE() << "no exception";
    } catch (const EOwnGeneral& e) {
        EXPECT_EQ(e.Message(), u"No parent control [%1]"_s.arg(x->objectName()));
    }
    delete x;
}

TEST_F(FramesTest, ClickOrFocusInsideMakesTheFrameActive)
{
    auto* x = TFrameVx::xCreateF<TfrVxProbe>(xPageF(u"MQTT"_s));
    SetAlignP(x, TAlign::alClient);
    auto* ed = new QLineEdit(xTabs->widget(0));
    xHost->show();
    xTabs->setCurrentIndex(1);
    EXPECT_FALSE(x->Active());
    QTest::mousePress(x->cbxKeep, Qt::LeftButton);
    EXPECT_TRUE(x->Active());
    QTest::mouseRelease(x->cbxKeep, Qt::LeftButton);

    xHost->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(xHost.get()));
    ed->setFocus(); // outside the frame (on another page)
    xTabs->setCurrentIndex(1);
    x->cbxOnShow->setFocus();
    ASSERT_TRUE(fWaitForF([&] { return x->Active(); }));
    xTabs->setCurrentIndex(0);
    ed->setFocus();
    ASSERT_TRUE(fWaitForF([&] { return !x->Active(); }));
    delete x;
}

TEST_F(FramesTest, FrameDestroyedWhileAChildHasTheFocus)
{
    struct TCase
    {
        const char* sWhat;
        bool fDestroyHost;
    };
    const TCase Cases[] = {{"the frame alone", false}, {"with its window", true}};
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.sWhat);
        QWidget* xPage = xPageF(u"MQTT"_s);
        auto* x = TFrameVx::xCreateF<TfrVxProbe>(xPage);
        auto* ed = new QLineEdit(x);
        ed->move(0, 50);
        xHost->show();
        xTabs->setCurrentWidget(xPage);
        xHost->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(xHost.get()));
        ed->setFocus();
        ASSERT_TRUE(fWaitForF([&] { return x->Active(); }));
        // Focus leaves a widget that is being destroyed; the frame must not take that as a
        // change of its active state once its own part is gone.
        if (c.fDestroyHost)
            xHost.reset();
        else
            delete x;
        EXPECT_EQ(TVxFrames::F().Count(), 0);
    }
}

TEST_F(FramesTest, FinalLayoutHookRunsOnceWhenTheParentAlignsTheFrame)
{
    xHost->show();
    QWidget* xPage = xPageF(u"MQTT"_s);
    xTabs->setCurrentWidget(xPage);
    auto* x = TFrameVx::xCreateF<TfrVxProbe>(xPage);
    x->resize(100, 100); // no alignment yet
    QCoreApplication::processEvents();
    EXPECT_EQ(x->iResizeFinalCalls, 0);
    SetAlignP(x, TAlign::alClient);
    xHost->resize(600, 400);
    xHost->resize(640, 420);
    QCoreApplication::processEvents();
    EXPECT_EQ(x->size(), xPage->size());
    EXPECT_EQ(x->iResizeFinalCalls, 1);
    delete x;
}

TEST_F(FramesTest, FramePlacedOnAShownPageAppearsUnlessHiddenOnPurpose)
{
    xHost->show();
    QWidget* xPage = xPageF(u"MQTT"_s);
    xTabs->setCurrentWidget(xPage);
    auto* xOnPage = TFrameVx::xCreateF<TfrVxProbe>(xPage);
    EXPECT_TRUE(xOnPage->isVisible());
    delete xOnPage; // and the page with it
    xPage = xPageF(u"Log"_s);
    xTabs->setCurrentWidget(xPage);
    auto* a = TFrameVx::xCreateF<TfrVxProbe>(xHost.get());
    a->setParent(xPage);
    EXPECT_TRUE(a->isVisible());
    auto* b = TFrameVx::xCreateF<TfrVxProbe>(xHost.get());
    b->hide();
    b->setParent(xPage);
    EXPECT_FALSE(b->isVisible());
    QPointer<TfrVxProbe> xB = b;
    delete a; // the page goes, and b with it
    EXPECT_EQ(xB, nullptr);
}

TEST_F(FramesTest, FrameMenusJoinTheFormsMenuBarWhileTheFrameSitsThere)
{
    auto* xBar = new QMenuBar(xHost.get());
    xBar->addMenu(u"Datei"_s);
    xBar->addMenu(u"Hilfe"_s)->menuAction()->setProperty("groupIndex", 9);
    const auto TitlesF = [xBar] {
        QStringList Titles;
        for (const QAction* a : xBar->actions())
            Titles.append(a->text());
        return Titles;
    };

    auto* x = TFrameVx::xCreateF<TfrVxProbe>(xHost.get());
    // Menus a frame offers after its construction join at its next placement.
    x->mmn->addMenu(u"Mqtt"_s)->menuAction()->setProperty("groupIndex", 5);
    EXPECT_EQ(TitlesF(), (QStringList{u"Datei"_s, u"Hilfe"_s}));
    x->setParent(xPageF(u"MQTT"_s));
    EXPECT_EQ(TitlesF(), (QStringList{u"Datei"_s, u"Mqtt"_s, u"Hilfe"_s}));
    // Closing takes the frame out of the form at once.
    x->acFrClose->trigger();
    EXPECT_EQ(TitlesF(), (QStringList{u"Datei"_s, u"Hilfe"_s}));
    ASSERT_TRUE(fWaitForF([] { return TVxFrames::F().Count() == 0; }));

    auto* y = TFrameVx::xCreateF<TfrVxProbe>(xHost.get());
    y->mmn->addMenu(u"Ansicht"_s);
    y->setParent(xPageF(u"Log"_s));
    EXPECT_EQ(TitlesF(), (QStringList{u"Datei"_s, u"Ansicht"_s, u"Hilfe"_s}));
    delete y;
    EXPECT_EQ(TitlesF(), (QStringList{u"Datei"_s, u"Hilfe"_s}));
}

TEST_F(FramesTest, ScreenshotOfAFrameOnItsPageWithItsMenu)
{
    QWidget* xPage = xPageF(u"MQTT"_s);
    auto* x = TFrameVx::xCreateF<TfrVxProbe>(xPage);
    SetAlignP(x, TAlign::alClient);
    xHost->show();
    xTabs->setCurrentWidget(xPage);
    x->ppm->popup(x->mapToGlobal(QPoint(10, 60)));
    x->mniPopIntView->popup(x->mapToGlobal(QPoint(10, 60)));
    ASSERT_TRUE(fWaitForF([&] { return x->mniPopIntView->isVisible(); }));
    const QString sDir = QCoreApplication::applicationDirPath();
    EXPECT_TRUE(xHost->grab().save(sDir + u"/frames_host.png"_s));
    TestSupport::ExpectWidgetsWholeP(xHost.get(), 2, TestSupport::TControlHeight::CaptionFits);
    EXPECT_TRUE(x->mniPopIntView->grab().save(sDir + u"/frames_menu.png"_s));
    TestSupport::ExpectMenuWholeP(x->mniPopIntView, 1);
    EXPECT_TRUE(x->ppm->grab().save(sDir + u"/frames_popup.png"_s));
    TestSupport::ExpectMenuWholeP(x->ppm, 1);
    x->mniPopIntView->hide();
    x->ppm->hide();
    delete x;
}

} // namespace

#include "FramesTest.moc"
