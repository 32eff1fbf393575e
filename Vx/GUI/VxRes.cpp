#include "Vx/GUI/VxRes.h"

#include "Vx/core/VxConsole.h"

#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariant>
#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr const char* csImageIndexProperty = "imageIndex";

// ---------------------------------------------------------------------------------------------
// The pictures. Each is drawn in a 16x16 design grid and scaled to the list's size, so the
// same drawing serves 16, 32 and the tray icon's sizes.

using TDrawFn = void (*)(QPainter&);

const QColor cRed(0xC6, 0x28, 0x28);
const QColor cGreen(0x2E, 0x7D, 0x32);
const QColor cBlue(0x15, 0x65, 0xC0);
const QColor cGrey(0x54, 0x5F, 0x6A);
const QColor cPaper(0xFA, 0xFA, 0xF5);
const QColor cTeal(0x00, 0x79, 0x6B);
const QColor cAmber(0xEF, 0x8F, 0x00);

QPen PenF(const QColor& c, double dWidth)
{
    return QPen(c, dWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void DrawCross(QPainter& p, const QColor& c)
{
    p.setPen(PenF(c, 2.4));
    p.drawLine(QPointF(4, 4), QPointF(12, 12));
    p.drawLine(QPointF(12, 4), QPointF(4, 12));
}

void DrawFrCloseDesign(QPainter& p)
{
    // A small window with a cross in its title bar: "close this panel".
    p.setPen(PenF(cGrey, 1));
    p.setBrush(cPaper);
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    p.fillRect(QRectF(2, 3, 12, 3), cGrey);
    p.setPen(PenF(Qt::white, 1.2));
    p.drawLine(QPointF(10.5, 3.5), QPointF(12.5, 5.5));
    p.drawLine(QPointF(12.5, 3.5), QPointF(10.5, 5.5));
}

void DrawFrClose(QPainter& p)
{
    DrawCross(p, cRed);
}

void DrawAdd(QPainter& p)
{
    p.setPen(PenF(cGreen, 2.6));
    p.drawLine(QPointF(8, 3), QPointF(8, 13));
    p.drawLine(QPointF(3, 8), QPointF(13, 8));
}

void DrawDelete(QPainter& p)
{
    p.setPen(PenF(cRed, 2.6));
    p.drawLine(QPointF(3, 8), QPointF(13, 8));
}

void DrawArrow(QPainter& p, bool fUp)
{
    QPainterPath Path;
    if (fUp) {
        Path.moveTo(8, 2);
        Path.lineTo(14, 8.5);
        Path.lineTo(10.5, 8.5);
        Path.lineTo(10.5, 14);
        Path.lineTo(5.5, 14);
        Path.lineTo(5.5, 8.5);
        Path.lineTo(2, 8.5);
    } else {
        Path.moveTo(8, 14);
        Path.lineTo(14, 7.5);
        Path.lineTo(10.5, 7.5);
        Path.lineTo(10.5, 2);
        Path.lineTo(5.5, 2);
        Path.lineTo(5.5, 7.5);
        Path.lineTo(2, 7.5);
    }
    Path.closeSubpath();
    p.setPen(PenF(cBlue.darker(130), 0.8));
    p.setBrush(cBlue);
    p.drawPath(Path);
}

void DrawMoveUp(QPainter& p)
{
    DrawArrow(p, true);
}

void DrawMoveDown(QPainter& p)
{
    DrawArrow(p, false);
}

void DrawPlug(QPainter& p, const QColor& c, bool fApart)
{
    // Two halves of a plug: joined (connected) or apart with a gap (disconnected).
    const double dGap = fApart ? 2.0 : 0.0;
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(1, 5, 5 - dGap / 2, 6), 1.5, 1.5);
    p.drawRoundedRect(QRectF(10 + dGap / 2, 5, 5 - dGap / 2, 6), 1.5, 1.5);
    p.setPen(PenF(c, 1.4));
    p.drawLine(QPointF(6 - dGap / 2, 6.5), QPointF(8.5 - dGap, 6.5));
    p.drawLine(QPointF(6 - dGap / 2, 9.5), QPointF(8.5 - dGap, 9.5));
    p.setPen(PenF(c, 1.8));
    p.drawLine(QPointF(0.5, 8), QPointF(1, 8));
    p.drawLine(QPointF(15, 8), QPointF(15.5, 8));
}

void DrawConnect(QPainter& p)
{
    DrawPlug(p, cGreen, false);
}

void DrawDisconnect(QPainter& p)
{
    DrawPlug(p, cRed, true);
    p.setPen(PenF(cRed, 1.4));
    p.drawLine(QPointF(6.5, 2), QPointF(9.5, 14));
}

void DrawPage(QPainter& p, const QRectF& r)
{
    p.setPen(PenF(cGrey, 1));
    p.setBrush(cPaper);
    p.drawRect(r);
    p.setPen(PenF(cGrey.lighter(150), 1));
    for (double y = r.top() + 3; y < r.bottom() - 1; y += 2.5)
        p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
}

void DrawLogToClipboard(QPainter& p)
{
    p.setPen(PenF(QColor(0x6D, 0x4C, 0x41), 1));
    p.setBrush(QColor(0xA1, 0x88, 0x7F));
    p.drawRoundedRect(QRectF(2.5, 2.5, 11, 13), 1.5, 1.5);
    DrawPage(p, QRectF(4.5, 4.5, 7, 9.5));
    p.fillRect(QRectF(6, 1, 4, 3), cGrey);
}

void DrawLogClear(QPainter& p)
{
    DrawPage(p, QRectF(2.5, 1.5, 9, 12));
    p.setPen(PenF(cRed, 2));
    p.drawLine(QPointF(9.5, 9.5), QPointF(14.5, 14.5));
    p.drawLine(QPointF(14.5, 9.5), QPointF(9.5, 14.5));
}

void DrawSubList(QPainter& p)
{
    for (int i = 0; i < 3; ++i) {
        const double y = 3.5 + i * 4.5;
        p.setPen(Qt::NoPen);
        p.setBrush(cTeal);
        p.drawEllipse(QPointF(3, y), 1.6, 1.6);
        p.setPen(PenF(cGrey, 1.6));
        p.drawLine(QPointF(6.5, y), QPointF(14, y));
    }
}

void DrawShow(QPainter& p)
{
    p.setPen(PenF(cBlue.darker(120), 1));
    p.setBrush(cPaper);
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    p.fillRect(QRectF(2, 3, 12, 3), cBlue);
}

void DrawExit(QPainter& p)
{
    // The power symbol.
    p.setPen(PenF(cRed, 2));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(2.5, 3, 11, 11), 120 * 16, 300 * 16);
    p.drawLine(QPointF(8, 1.5), QPointF(8, 8));
}

void DrawSaveToFile(QPainter& p)
{
    p.setPen(PenF(cBlue.darker(140), 1));
    p.setBrush(cBlue);
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
    p.fillRect(QRectF(4, 2, 8, 5), cPaper);
    p.fillRect(QRectF(9, 3, 2, 3), cBlue);
    p.fillRect(QRectF(3.5, 9, 9, 5.5), cPaper);
}

void DrawCopy(QPainter& p)
{
    DrawPage(p, QRectF(1.5, 1.5, 8.5, 10));
    DrawPage(p, QRectF(6, 5, 8.5, 10));
}

void DrawPublish(QPainter& p)
{
    // A paper plane: a message sent off.
    QPainterPath Path;
    Path.moveTo(1.5, 7.5);
    Path.lineTo(14.5, 2);
    Path.lineTo(10, 14);
    Path.lineTo(7.5, 9);
    Path.closeSubpath();
    p.setPen(PenF(cTeal.darker(130), 1));
    p.setBrush(cTeal);
    p.drawPath(Path);
    p.setPen(PenF(cPaper, 1));
    p.drawLine(QPointF(7.5, 9), QPointF(14.5, 2));
}

void DrawRetained(QPainter& p)
{
    // A push pin: the broker keeps this value pinned for new subscribers.
    p.setPen(PenF(cGrey, 1.4));
    p.drawLine(QPointF(8, 10), QPointF(8, 15));
    p.setPen(PenF(cAmber.darker(140), 1));
    p.setBrush(cAmber);
    p.drawEllipse(QRectF(4, 1, 8, 5));
    p.drawRect(QRectF(5.5, 5, 5, 3));
    p.drawRoundedRect(QRectF(3, 8, 10, 2.5), 1, 1);
}

struct TGlyph
{
    int iIndex;
    TDrawFn Draw;
};

const std::array<TGlyph, 17> Glyphs16{{
    {VxImg::iImgFrCloseDesign, DrawFrCloseDesign},
    {VxImg::iImgAdd, DrawAdd},
    {VxImg::iImgMoveDown, DrawMoveDown},
    {VxImg::iImgMoveUp, DrawMoveUp},
    {VxImg::iImgConnect, DrawConnect},
    {VxImg::iImgDisconnect, DrawDisconnect},
    {VxImg::iImgLogToClipboard, DrawLogToClipboard},
    {VxImg::iImgLogClear, DrawLogClear},
    {VxImg::iImgSubList, DrawSubList},
    {VxImg::iImgShow, DrawShow},
    {VxImg::iImgExit, DrawExit},
    {VxImg::iImgSaveToFile, DrawSaveToFile},
    {VxImg::iImgCopy, DrawCopy},
    {VxImg::iImgPublish, DrawPublish},
    {VxImg::iImgRetained, DrawRetained},
    {VxImg::iImgDelete, DrawDelete},
    {VxImg::iImgFrClose, DrawFrClose},
}};

// The small glyphs of iml10, in list order: close, add, up, down, left, right.
void DrawTriangle(QPainter& p, int iDir)
{
    QPolygonF Tri;
    switch (iDir) {
    case 0:
        Tri << QPointF(8, 3) << QPointF(14, 12) << QPointF(2, 12);
        break;
    case 1:
        Tri << QPointF(8, 13) << QPointF(14, 4) << QPointF(2, 4);
        break;
    case 2:
        Tri << QPointF(3, 8) << QPointF(12, 2) << QPointF(12, 14);
        break;
    default:
        Tri << QPointF(13, 8) << QPointF(4, 2) << QPointF(4, 14);
        break;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(cGrey);
    p.drawPolygon(Tri);
}

const std::array<TDrawFn, 6> Glyphs10{{
    [](QPainter& p) { DrawCross(p, cGrey); },
    [](QPainter& p) {
        p.setPen(PenF(cGrey, 2.6));
        p.drawLine(QPointF(8, 3), QPointF(8, 13));
        p.drawLine(QPointF(3, 8), QPointF(13, 8));
    },
    [](QPainter& p) { DrawTriangle(p, 0); },
    [](QPainter& p) { DrawTriangle(p, 1); },
    [](QPainter& p) { DrawTriangle(p, 2); },
    [](QPainter& p) { DrawTriangle(p, 3); },
}};

QPixmap PixmapF(int iSize, const std::function<void(QPainter&)>& Draw)
{
    QImage Img(iSize, iSize, QImage::Format_ARGB32_Premultiplied);
    Img.fill(Qt::transparent);
    QPainter p(&Img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(iSize / 16.0, iSize / 16.0);
    Draw(p);
    p.end();
    return QPixmap::fromImage(Img);
}

void DrawTnaOk(QPainter& p)
{
    // A key cap on a teal tile: the program that types what it receives.
    p.setPen(Qt::NoPen);
    p.setBrush(cTeal);
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    p.setBrush(cPaper);
    p.drawRoundedRect(QRectF(3, 3, 10, 9.5), 1.8, 1.8);
    p.setBrush(cTeal);
    p.drawRect(QRectF(5, 5, 6, 1.6));
    p.drawRect(QRectF(7.2, 5, 1.6, 5.8));
    p.setBrush(QColor(0xB2, 0xDF, 0xDB));
    p.drawRect(QRectF(3, 13, 10, 1.2));
}

void DrawTnaError(QPainter& p)
{
    // A red disc with an exclamation mark.
    p.setPen(Qt::NoPen);
    p.setBrush(cRed);
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(6.8, 3, 2.4, 6.8), 1, 1);
    p.drawEllipse(QRectF(6.7, 11, 2.6, 2.6));
}

QIcon TrayIconF(TDrawFn Draw)
{
    QIcon Icon;
    for (int iSize : {16, 22, 24, 32, 48, 64})
        Icon.addPixmap(PixmapF(iSize, Draw));
    return Icon;
}

QPointer<TfmVxRes>& LiveInstance()
{
    static QPointer<TfmVxRes> x;
    return x;
}

bool fOwnInstance = false;

} // namespace

// ---------------------------------------------------------------------------------------------
// TImageList

TImageList::TImageList(int iWidth, int iHeight, QObject* xOwner) : QObject(xOwner), iWidth_(iWidth), iHeight_(iHeight)
{
}

QPixmap TImageList::Fitted(const QPixmap& Pm) const
{
    if (Pm.isNull() || (Pm.width() == iWidth_ && Pm.height() == iHeight_))
        return Pm;
    return Pm.scaled(iWidth_, iHeight_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

int TImageList::AddP(const QPixmap& Pm)
{
    Images_.append(Fitted(Pm));
    return Count() - 1;
}

void TImageList::ReplaceP(int iIdx, const QPixmap& Pm)
{
    if (iIdx < 0 || iIdx >= Count())
        throw EListError(sFmtF(u"Image index out of range (%d)"_s, {iIdx}));
    Images_[iIdx] = Fitted(Pm);
}

void TImageList::ClearP()
{
    Images_.clear();
}

QPixmap TImageList::xPixmapF(int iIdx) const
{
    return Images_.value(iIdx);
}

QIcon TImageList::xIconF(int iIdx) const
{
    const QPixmap Pm = xPixmapF(iIdx);
    return Pm.isNull() ? QIcon() : QIcon(Pm);
}

void TImageList::DrawP(QPainter& Canvas, int x, int y, int iIdx, bool fEnabled) const
{
    if (iIdx < 0 || iIdx >= Count())
        return;
    QPixmap Pm = Images_.at(iIdx);
    if (!fEnabled && !Pm.isNull()) {
        Pm = QIcon(Pm).pixmap(Pm.size(), QIcon::Disabled);
    }
    Canvas.drawPixmap(x, y, Pm);
}

// ---------------------------------------------------------------------------------------------
// Action images, action list

void SetImageIndexP(QAction* xAction, int iIdx, const TImageList* iml)
{
    if (xAction == nullptr)
        return;
    if (iml == nullptr)
        iml = TfmVxRes::F()->iml16;
    xAction->setProperty(csImageIndexProperty, iIdx);
    xAction->setIcon(iml->xIconF(iIdx));
}

int iImageIndexF(const QAction* xAction)
{
    if (xAction == nullptr)
        return -1;
    const QVariant v = xAction->property(csImageIndexProperty);
    return v.isValid() ? v.toInt() : -1;
}

TActionList::TActionList(QObject* xOwner, TImageList* xImages) : QObject(xOwner), xImages_(xImages) {}

QAction* TActionList::xActionF(const QString& sName, const QString& sCaption, const TProc& OnExecuteAction,
                               int iImageIndex, const QString& sCategory)
{
    // Owned by the list's owner, so that the action's owner chain reaches the form.
    QObject* xOwner = parent() != nullptr ? parent() : this;
    auto* xAction = new QAction(sCaption, xOwner);
    xAction->setObjectName(sName);
    xAction->setToolTip(sCaption);
    xAction->setStatusTip(sCaption);
    xAction->setProperty("category", sCategory);
    if (xImages_ != nullptr)
        SetImageIndexP(xAction, iImageIndex, xImages_);
    else
        xAction->setProperty(csImageIndexProperty, iImageIndex);
    QObject::connect(xAction, &QAction::triggered, this, [this, xAction, OnExecuteAction] {
        bool fHandled = false;
        if (OnExecute)
            OnExecute(xAction, fHandled);
        if (!fHandled && OnExecuteAction)
            OnExecuteAction();
    });
    QObject::connect(xAction, &QObject::destroyed, this, [this, xAction] { Actions_.removeOne(xAction); });
    Actions_.append(xAction);
    return xAction;
}

void TActionList::SetImagesP(TImageList* xImages)
{
    xImages_ = xImages;
    if (xImages == nullptr)
        return;
    for (QAction* xAction : std::as_const(Actions_))
        SetImageIndexP(xAction, iImageIndexF(xAction), xImages);
}

// ---------------------------------------------------------------------------------------------
// Paint box

TPaintBox::TPaintBox(QWidget* xParent) : QWidget(xParent) {}

void TPaintBox::paintEvent(QPaintEvent*)
{
    if (!OnPaint)
        return;
    QPainter Canvas(this);
    xCanvas_ = &Canvas;
    // The canvas must not outlive the event, even when the handler raises.
    struct TReset
    {
        QPainter*& x;
        ~TReset() { x = nullptr; }
    } Reset{xCanvas_};
    OnPaint(this);
}

QPoint ptCenteredImageF(const QSize& BoxSize, const QSize& ImageSize)
{
    // C++ integer division truncates toward zero, which is what the offsets need.
    return {(BoxSize.width() - ImageSize.width()) / 2, (BoxSize.height() - ImageSize.height()) / 2};
}

// ---------------------------------------------------------------------------------------------
// TfmVxRes

TfmVxRes::TfmVxRes(QWidget* xParent) : TForm(xParent)
{
    setObjectName(u"fmVxRes"_s);
    setWindowTitle(u"fmRes"_s);
    iml16 = new TImageList(16, 16, this);
    iml16->setObjectName(u"iml16"_s);
    iml32 = new TImageList(32, 32, this);
    iml32->setObjectName(u"iml32"_s);
    iml10 = new TImageList(10, 10, this);
    iml10->setObjectName(u"iml10"_s);

    for (int i = 0; i < VxImg::iIml16Count; ++i) {
        QPixmap Empty(16, 16);
        Empty.fill(Qt::transparent);
        iml16->AddP(Empty);
    }
    for (const TGlyph& g : Glyphs16)
        iml16->ReplaceP(g.iIndex, PixmapF(16, g.Draw));
    for (TDrawFn Draw : Glyphs10)
        iml10->AddP(PixmapF(10, Draw));

    tmHelper = new QTimer(this);
    tmHelper->setObjectName(u"tmHelper"_s);
    tmHelper->setInterval(10);
    tmHelper->setSingleShot(true);
    connect(tmHelper, &QTimer::timeout, this, &TfmVxRes::tmHelperTimer);

    if (LiveInstance() == nullptr)
        LiveInstance() = this;
    InitP();
}

TfmVxRes::~TfmVxRes()
{
    tmHelper->stop();
    // Objects still waiting were taken out of their parents for the deferred free; nothing
    // else owns them any more, so they go with the form.
    const QList<QPointer<QObject>> Waiting = std::exchange(xSlFree, {});
    for (const QPointer<QObject>& x : Waiting)
        delete x.data();
    if (LiveInstance() == this)
        LiveInstance() = nullptr;
}

TfmVxRes* TfmVxRes::F()
{
    if (LiveInstance() == nullptr) {
        LiveInstance() = new TfmVxRes();
        fOwnInstance = true;
        // Widgets must go before the application object; the post routines run while it is
        // being destroyed.
        qAddPostRoutine([] {
            if (fOwnInstance) {
                fOwnInstance = false;
                delete LiveInstance().data();
            }
        });
    }
    return LiveInstance();
}

QIcon TfmVxRes::xIconTnaOkF()
{
    return TrayIconF(DrawTnaOk);
}

QIcon TfmVxRes::xIconTnaErrorF()
{
    return TrayIconF(DrawTnaError);
}

void TfmVxRes::InitP() {}

void TfmVxRes::RunAsyncP(const TProc& proc)
{
    procH = proc;
    // start() restarts a running timer: the wait is 10 ms from the last call.
    tmHelper->start();
}

void TfmVxRes::tmHelperTimer()
{
    tmHelper->stop();
    if (procH)
        procH();
}

void TfmVxRes::FreeP(QObject* xObj)
{
    if (xObj == nullptr)
        return;
    xSlFree.append(QPointer<QObject>(xObj));
    RunAsyncP([this] { FreeCollectedP(); });
}

void TfmVxRes::FreeCollectedP()
{
    // Taken out first: a destructor that hands over another object starts a new round
    // instead of changing the list being walked.
    const QList<QPointer<QObject>> Batch = std::exchange(xSlFree, {});
    for (const QPointer<QObject>& x : Batch)
        delete x.data();
}

QList<QObject*> TfmVxRes::PendingFreeF() const
{
    QList<QObject*> Result;
    for (const QPointer<QObject>& x : xSlFree) {
        if (x != nullptr)
            Result.append(x.data());
    }
    return Result;
}

void TfmVxRes::PbxPaintImageP(TPaintBox* tPbx, int iIdx, const TImageList* iml) const
{
    if (tPbx == nullptr || tPbx->Canvas() == nullptr)
        return;
    if (iml == nullptr)
        iml = iml16;
    if (iIdx < 0 || iIdx >= iml->Count())
        return;
    const QPoint Pt = ptCenteredImageF(tPbx->size(), QSize(iml->Width(), iml->Height()));
    iml->DrawP(*tPbx->Canvas(), Pt.x(), Pt.y(), iIdx, true);
}

void TfmVxRes::PbxPaintTagImageImlP(QObject* Sender, const TImageList* iml) const
{
    if (auto* xPbx = qobject_cast<TPaintBox*>(Sender))
        PbxPaintImageP(xPbx, xPbx->Tag, iml);
}

void TfmVxRes::PbxPaintTagImageP(QObject* Sender) const
{
    PbxPaintTagImageImlP(Sender, nullptr);
}
