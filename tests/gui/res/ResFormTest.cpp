// The shared resource form: deferred free and deferred procedures on the event loop, the
// pictures of the shared image lists and the tray icons, the action list's order of
// execution, and the paint-box helpers' placement.

#include "Vx/GUI/VxRes.h"
#include "platform/SysUtils.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WidgetLayoutCheck.h"

#include <QAction>
#include <QCoreApplication>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;
using TestSupport::fWaitForF;

namespace {

// Records the order in which objects are destroyed and the helper timer's ticks.
class ResFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        xRes = std::make_unique<TfmVxRes>();
        QObject::connect(xRes->tmHelper, &QTimer::timeout, xRes.get(), [this] { ++iTicks; });
    }

    QObject* xNewObjF(const QString& sName)
    {
        auto* x = new QObject();
        x->setObjectName(sName);
        QObject::connect(x, &QObject::destroyed, [this, sName] { Freed.append(sName); });
        return x;
    }

    std::unique_ptr<TfmVxRes> xRes;
    QStringList Freed;
    int iTicks = 0;
};

TEST_F(ResFormTest, TwoFreeCallsBeforeTheTickAreServedByOneTickInHandOverOrder)
{
    QPointer<QObject> a = xNewObjF(u"a"_s);
    QPointer<QObject> b = xNewObjF(u"b"_s);
    xRes->FreeP(a);
    xRes->FreeP(b);
    // Nothing is freed inside the handler that handed the objects over.
    EXPECT_TRUE(Freed.isEmpty());
    EXPECT_EQ(xRes->PendingFreeF(), (QList<QObject*>{a.data(), b.data()}));
    ASSERT_TRUE(fWaitForF([&] { return a == nullptr && b == nullptr; }));
    EXPECT_EQ(Freed, (QStringList{u"a"_s, u"b"_s}));
    EXPECT_EQ(iTicks, 1);
    EXPECT_TRUE(xRes->PendingFreeF().isEmpty());
    EXPECT_FALSE(xRes->tmHelper->isActive());
}

TEST_F(ResFormTest, FreeOfNothingNeitherArmsTheTimerNorChangesTheList)
{
    xRes->FreeP(nullptr);
    EXPECT_FALSE(xRes->tmHelper->isActive());
    EXPECT_TRUE(xRes->PendingFreeF().isEmpty());

    QObject* a = xNewObjF(u"a"_s);
    xRes->FreeP(a);
    xRes->FreeP(nullptr);
    EXPECT_EQ(xRes->PendingFreeF(), QList<QObject*>{a});
    ASSERT_TRUE(fWaitForF([&] { return Freed.size() == 1; }));
}

TEST_F(ResFormTest, RunAsyncAfterFreeReplacesTheFreeingUntilTheNextFree)
{
    QPointer<QObject> a = xNewObjF(u"a"_s);
    int iRuns = 0;
    xRes->FreeP(a);
    xRes->RunAsyncP([&] { ++iRuns; });
    ASSERT_TRUE(fWaitForF([&] { return iRuns == 1; }));
    // The procedure replaced the freeing: a is still waiting.
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(xRes->PendingFreeF(), QList<QObject*>{a.data()});
    EXPECT_FALSE(xRes->tmHelper->isActive());

    QPointer<QObject> b = xNewObjF(u"b"_s);
    xRes->FreeP(b);
    ASSERT_TRUE(fWaitForF([&] { return a == nullptr && b == nullptr; }));
    EXPECT_EQ(Freed, (QStringList{u"a"_s, u"b"_s}));
    EXPECT_EQ(iRuns, 1);
}

TEST_F(ResFormTest, OnlyTheLastPendingProcedureRunsAndOnlyOnce)
{
    QStringList Runs;
    xRes->RunAsyncP([&] { Runs.append(u"first"_s); });
    xRes->RunAsyncP([&] { Runs.append(u"second"_s); });
    ASSERT_TRUE(fWaitForF([&] { return !Runs.isEmpty(); }));
    // Only the helper timer runs a procedure: idle, it has no second run to give.
    EXPECT_FALSE(xRes->tmHelper->isActive()) << "a second tick is on its way";
    EXPECT_EQ(Runs, QStringList{u"second"_s});
    EXPECT_EQ(iTicks, 1);
}

TEST_F(ResFormTest, ObjectDestroyedElsewhereBeforeTheTickIsSkipped)
{
    auto* xParent = xNewObjF(u"parent"_s);
    QObject* xChild = xNewObjF(u"child"_s);
    xChild->setParent(xParent);
    QPointer<QObject> c = xNewObjF(u"c"_s);
    xRes->FreeP(xParent); // frees the child with it, before the child's own turn
    xRes->FreeP(xChild);
    xRes->FreeP(c);
    ASSERT_TRUE(fWaitForF([&] { return c == nullptr; }));
    EXPECT_EQ(Freed, (QStringList{u"parent"_s, u"child"_s, u"c"_s}));
}

TEST_F(ResFormTest, ObjectHandedOverWhileTheBatchIsFreedGoesInTheNextTick)
{
    QPointer<QObject> b = xNewObjF(u"b"_s);
    QObject* a = xNewObjF(u"a"_s);
    QObject::connect(a, &QObject::destroyed, xRes.get(), [this, b] { xRes->FreeP(b); });
    xRes->FreeP(a);
    ASSERT_TRUE(fWaitForF([&] { return b == nullptr; }));
    EXPECT_EQ(Freed, (QStringList{u"a"_s, u"b"_s}));
    EXPECT_EQ(iTicks, 2);
}

TEST_F(ResFormTest, ObjectsStillWaitingGoWithTheForm)
{
    QPointer<QObject> a = xNewObjF(u"a"_s);
    xRes->FreeP(a);
    xRes->RunAsyncP([] {});
    xRes.reset();
    EXPECT_EQ(a, nullptr);
}

TEST(ResForm, FIsTheFirstLiveFormOrOneOfItsOwn)
{
    TfmVxRes* xOwn = TfmVxRes::F();
    ASSERT_NE(xOwn, nullptr);
    EXPECT_EQ(TfmVxRes::F(), xOwn);
    // A form the program creates later does not take over from the live one.
    TfmVxRes xLater;
    EXPECT_EQ(TfmVxRes::F(), xOwn);
}

// ---------------------------------------------------------------------------------------------
// Pictures

bool fHasInkF(const QPixmap& Pm)
{
    const QImage Img = Pm.toImage();
    for (int y = 0; y < Img.height(); ++y)
        for (int x = 0; x < Img.width(); ++x)
            if (qAlpha(Img.pixel(x, y)) > 0)
                return true;
    return false;
}

TEST(ResPictures, EveryIndexTheFormsUseHoldsItsOwnPicture)
{
    TfmVxRes xRes;
    ASSERT_EQ(xRes.iml16->Count(), VxImg::iIml16Count);
    const QList<int> Used{VxImg::iImgFrCloseDesign,  VxImg::iImgAdd,      VxImg::iImgMoveDown,
                          VxImg::iImgMoveUp,         VxImg::iImgConnect,  VxImg::iImgDisconnect,
                          VxImg::iImgLogToClipboard, VxImg::iImgLogClear, VxImg::iImgSubList,
                          VxImg::iImgShow,           VxImg::iImgExit,     VxImg::iImgSaveToFile,
                          VxImg::iImgCopy,           VxImg::iImgPublish,  VxImg::iImgRetained,
                          VxImg::iImgDelete,         VxImg::iImgFrClose};
    QList<QImage> Seen;
    for (int i : Used) {
        SCOPED_TRACE(i);
        const QPixmap Pm = xRes.iml16->xPixmapF(i);
        ASSERT_EQ(Pm.size(), QSize(16, 16));
        EXPECT_TRUE(fHasInkF(Pm));
        const QImage Img = Pm.toImage();
        EXPECT_FALSE(Seen.contains(Img)) << "two indexes show the same picture";
        Seen.append(Img);
    }
    // The fixed indexes of the designs.
    EXPECT_EQ(VxImg::iImgFrClose, 93);
    EXPECT_EQ(VxImg::iImgRetained, 64);
    EXPECT_EQ(VxImg::iImgAdd, 2);
    EXPECT_EQ(VxImg::iImgDelete, 80);
    EXPECT_EQ(VxImg::iImgMoveUp, 7);
    EXPECT_EQ(VxImg::iImgMoveDown, 4);

    ASSERT_EQ(xRes.iml10->Count(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(xRes.iml10->xPixmapF(i).size(), QSize(10, 10));
        EXPECT_TRUE(fHasInkF(xRes.iml10->xPixmapF(i)));
    }
    EXPECT_EQ(xRes.iml32->Count(), 0);
    EXPECT_TRUE(xRes.iml16->xPixmapF(-1).isNull());
    EXPECT_TRUE(xRes.iml16->xIconF(VxImg::iIml16Count).isNull());
}

TEST(ResPictures, ImageListFitsPicturesToItsSizeAndRefusesIndexesOutsideIt)
{
    TImageList xIml(16, 16);
    QPixmap Big(40, 20);
    Big.fill(Qt::red);
    EXPECT_EQ(xIml.AddP(Big), 0);
    EXPECT_EQ(xIml.xPixmapF(0).size(), QSize(16, 16));
    QPixmap Blue(16, 16);
    Blue.fill(Qt::blue);
    xIml.ReplaceP(0, Blue);
    EXPECT_EQ(xIml.xPixmapF(0).toImage().pixelColor(8, 8), QColor(Qt::blue));
    for (int i : {-1, 1}) {
        SCOPED_TRACE(i);
        EXPECT_THROW(xIml.ReplaceP(i, Blue), EListError);
    }
    EXPECT_EQ(xIml.Count(), 1);

    // A disabled picture is drawn, but not as the enabled one.
    QImage Enabled(16, 16, QImage::Format_ARGB32);
    QImage Disabled(16, 16, QImage::Format_ARGB32);
    for (auto [xImg, fEnabled] : {std::pair{&Enabled, true}, std::pair{&Disabled, false}}) {
        xImg->fill(Qt::transparent);
        QPainter p(xImg);
        xIml.DrawP(p, 0, 0, 0, fEnabled);
    }
    EXPECT_EQ(Enabled.pixelColor(8, 8), QColor(Qt::blue));
    EXPECT_NE(Disabled.pixelColor(8, 8), QColor(Qt::blue));
    EXPECT_GT(Disabled.pixelColor(8, 8).alpha(), 0);
}

// Share of pixels whose colour differs clearly between two pictures of the same size.
double dDifferentShareF(const QImage& a, const QImage& b)
{
    int iDiff = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor ca = a.pixelColor(x, y);
            const QColor cb = b.pixelColor(x, y);
            if (qAbs(ca.red() - cb.red()) + qAbs(ca.green() - cb.green()) + qAbs(ca.blue() - cb.blue()) +
                    qAbs(ca.alpha() - cb.alpha()) >
                120)
                ++iDiff;
        }
    }
    return double(iDiff) / (a.width() * a.height());
}

TEST(ResPictures, TrayIconsAreClearlyDifferentAtEveryTraySize)
{
    const QIcon Ok = TfmVxRes::xIconTnaOkF();
    const QIcon Error = TfmVxRes::xIconTnaErrorF();
    for (int iSize : {16, 22, 32, 48}) {
        SCOPED_TRACE(iSize);
        const QImage a = Ok.pixmap(iSize, iSize).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage b = Error.pixmap(iSize, iSize).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(a.size(), QSize(iSize, iSize));
        ASSERT_EQ(b.size(), QSize(iSize, iSize));
        EXPECT_GT(dDifferentShareF(a, b), 0.4);
    }
}

// Cells per row of the picture sheet.
constexpr int ciSheetCols = 10;

// One cell of the picture sheet: the picture in a box of the size it is shown at, its name under it.
void AddCellP(QGridLayout* xGrid, int iCell, const QPixmap& Pm, int iBoxPx, const QString& sName)
{
    auto* lbPicture = new QLabel();
    lbPicture->setObjectName(u"lbPicture"_s + sName);
    lbPicture->setPixmap(Pm);
    lbPicture->setFixedSize(iBoxPx, iBoxPx);
    lbPicture->setAlignment(Qt::AlignCenter);
    auto* lbName = new QLabel(sName);
    lbName->setObjectName(u"lbName"_s + sName);
    xGrid->addWidget(lbPicture, (iCell / ciSheetCols) * 2, iCell % ciSheetCols, Qt::AlignCenter);
    xGrid->addWidget(lbName, (iCell / ciSheetCols) * 2 + 1, iCell % ciSheetCols, Qt::AlignHCenter | Qt::AlignTop);
}

TEST(ResPictures, SheetOfAllPicturesForTheEye)
{
    TfmVxRes xRes;
    // Every used picture at 16 and at 4x, the tray icons at 32 and 64: saved for a look, and
    // each in a box of the size it is meant for, so that a picture larger than its list's size
    // shows as cut.
    QWidget xSheet;
    xSheet.setObjectName(u"fmSheet"_s);
    auto* xGrid = new QGridLayout(&xSheet);
    int iCell = 0;
    for (int i = 0; i < xRes.iml16->Count(); ++i) {
        const QPixmap Pm = xRes.iml16->xPixmapF(i);
        if (!fHasInkF(Pm))
            continue;
        AddCellP(xGrid, iCell++, Pm, 16, QString::number(i));
        AddCellP(xGrid, iCell++, Pm.scaled(64, 64), 64, QString::number(i) + u"x4"_s);
    }
    const int iPictures = iCell;
    iCell = (iCell + ciSheetCols - 1) / ciSheetCols * ciSheetCols; // the tray icons on a row of their own
    for (int iSize : {32, 64}) {
        const QPixmap Ok = TfmVxRes::xIconTnaOkF().pixmap(iSize, iSize);
        const QPixmap Error = TfmVxRes::xIconTnaErrorF().pixmap(iSize, iSize);
        EXPECT_EQ(Ok.size(), QSize(iSize, iSize)) << "a tray icon drawn smaller than the tray asks";
        EXPECT_EQ(Error.size(), QSize(iSize, iSize));
        AddCellP(xGrid, iCell++, Ok, iSize, u"ok "_s + QString::number(iSize));
        AddCellP(xGrid, iCell++, Error, iSize, u"error "_s + QString::number(iSize));
    }
    xSheet.show();
    QCoreApplication::processEvents();
    const QString sPath = QCoreApplication::applicationDirPath() + u"/res_pictures.png"_s;
    EXPECT_TRUE(xSheet.grab().save(sPath));
    TestSupport::ExpectWidgetsWholeP(&xSheet, 2 * (iPictures + 4), TestSupport::TControlHeight::LayoutHints);
}

// ---------------------------------------------------------------------------------------------
// Action list

TEST(ResActionList, ListRunsBeforeTheActionAndMaySkipIt)
{
    TfmVxRes xRes;
    QObject xOwner;
    TActionList xList(&xOwner, xRes.iml16);
    QStringList Calls;
    bool fHandle = false;
    xList.OnExecute = [&](QAction* xAction, bool& Handled) {
        Calls.append(u"list "_s + xAction->objectName());
        Handled = fHandle;
    };
    QAction* ac = xList.xActionF(
        u"acAdd"_s, u"Hinzufügen"_s, [&] { Calls.append(u"action"_s); }, VxImg::iImgAdd);
    QObject::connect(ac, &QAction::triggered, [&] { Calls.append(u"later slot"_s); });

    EXPECT_EQ(ac->parent(), &xOwner);
    EXPECT_EQ(ac->text(), u"Hinzufügen"_s);
    EXPECT_EQ(iImageIndexF(ac), VxImg::iImgAdd);
    EXPECT_FALSE(ac->icon().isNull());

    ac->trigger();
    EXPECT_EQ(Calls, (QStringList{u"list acAdd"_s, u"action"_s, u"later slot"_s}));
    Calls.clear();
    fHandle = true;
    ac->trigger();
    EXPECT_EQ(Calls, (QStringList{u"list acAdd"_s, u"later slot"_s}));

    SetImageIndexP(ac, -1, xRes.iml16);
    EXPECT_EQ(iImageIndexF(ac), -1);
    EXPECT_TRUE(ac->icon().isNull());
    delete ac;
    EXPECT_TRUE(xList.Actions().isEmpty());
}

// ---------------------------------------------------------------------------------------------
// Paint boxes

TEST(ResPaint, CentredOffsetTruncatesTowardZero)
{
    struct TCase
    {
        QSize Box;
        QSize Image;
        QPoint Expected;
    };
    const TCase Cases[] = {
        {{24, 24}, {16, 16}, {4, 4}},   {{16, 16}, {16, 16}, {0, 0}},
        {{17, 40}, {16, 16}, {0, 12}},  {{15, 15}, {16, 16}, {0, 0}}, // -1 / 2 is 0, not -1
        {{13, 10}, {16, 16}, {-1, -3}}, {{0, 0}, {10, 10}, {-5, -5}},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(testing::Message() << c.Box.width() << "x" << c.Box.height());
        EXPECT_EQ(ptCenteredImageF(c.Box, c.Image), c.Expected);
    }
}

// Renders a paint box whose OnPaint is the resource form's tag painter.
QImage PaintedF(TfmVxRes& xRes, const QSize& Size, int iTag)
{
    TPaintBox xPbx;
    xPbx.setAttribute(Qt::WA_TranslucentBackground);
    xPbx.setAutoFillBackground(false);
    xPbx.resize(Size);
    xPbx.Tag = iTag;
    xPbx.OnPaint = [&xRes](QObject* Sender) { xRes.PbxPaintTagImageP(Sender); };
    QImage Img(Size, QImage::Format_ARGB32_Premultiplied);
    Img.fill(Qt::transparent);
    xPbx.render(&Img, QPoint(), QRegion(), QWidget::DrawChildren);
    return Img;
}

TEST(ResPaint, TagImageIsDrawnCentredAndNothingOutsideTheList)
{
    TfmVxRes xRes;
    QImage Empty(24, 24, QImage::Format_ARGB32_Premultiplied);
    Empty.fill(Qt::transparent);

    QImage Expected = Empty;
    {
        QPainter p(&Expected);
        p.drawPixmap(4, 4, xRes.iml16->xPixmapF(VxImg::iImgFrClose));
    }
    EXPECT_EQ(PaintedF(xRes, {24, 24}, VxImg::iImgFrClose), Expected);

    for (int iTag : {-1, xRes.iml16->Count()}) {
        SCOPED_TRACE(iTag);
        EXPECT_EQ(PaintedF(xRes, {24, 24}, iTag), Empty);
    }

    // Outside a paint event there is no canvas, and nothing happens.
    TPaintBox xPbx;
    EXPECT_EQ(xPbx.Canvas(), nullptr);
    xRes.PbxPaintImageP(&xPbx, VxImg::iImgFrClose);
    // A sender that is no paint box is ignored.
    QObject xOther;
    xRes.PbxPaintTagImageP(&xOther);
}

} // namespace
