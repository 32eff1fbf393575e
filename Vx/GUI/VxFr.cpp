#include "Vx/GUI/VxFr.h"

#include "Vx/GUI/VxGui.h"
#include "Vx/GUI/VxIniGui.h"
#include "Vx/GUI/VxProject.h"
#include "Vx/GUI/VxRes.h"
#include "Vx/core/VxConsole.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {
void FrLogP(const QString& sPattern, const QObject* xFr)
{
    VxLogP(sFmtF(sPattern, {xFr->objectName()}), -1, 3);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and destruction

TfrVx::TfrVx(QWidget* AOwner, TCreateKey Key) : TFrameVx(AOwner, Key)
{
    setMinimumSize(30, 30);

    acFrClose = al->xActionF(
        u"acFrClose"_s, u"Schließen"_s, [this] { acFrCloseExecute(); }, VxImg::iImgFrCloseDesign, u"Frame"_s);
    acFrClose->setVisible(false);

    ppm = new QMenu(this);
    ppm->setObjectName(u"ppm"_s);
    mniPopIntView = ppm->addMenu(u"Ansicht"_s);
    mniPopIntView->setObjectName(u"mniPopIntView"_s);
    mniPopIntView->addAction(acFrClose);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& Pos) { ppm->popup(mapToGlobal(Pos)); });

    mmn = new QMenuBar(this);
    mmn->setObjectName(u"mmn"_s);
    mmn->hide();

    // Any click inside the frame makes it the active one, whichever child gets the click.
    qApp->installEventFilter(this);
}

void TfrVx::AfterConstructionP()
{
    TFrameVx::AfterConstructionP();
    tmInit->stop();
    if (objectName().isEmpty())
        setObjectName(u"fr"_s + sClassKeyF(this));
    FrLogP(u"Create [%s]"_s, this);
    setObjectName(sUniqueNameF(parent(), u"fr"_s + QString::fromLatin1(metaObject()->className())));
    if (eAlignF(this) == TAlign::alCustom)
        SetAlignP(this, TAlign::alClient);
    TVxFrames::F().AddP(this);
    xRegConf = new TRegConfig(this, fUnique, QString());
    xConfOnShow = new TRegConfig(this, fUnique, QString());
    InitP();
    InitDoneP();
    MenuMergeP();
    tmInit->start();
}

void TfrVx::BeforeDestructionP()
{
    if (fDestructionBegun)
        return;
    fDestructionBegun = true;
    FrLogP(u"Destroy [%s]"_s, this);
    TVxFrames::F().RemoveP(this);
    if (!fHiding)
        HideP();
    if (xPage_ == nullptr)
        xPage_ = xOwnPageF();
    // Only the frame's own class's slot, and only when it holds this frame: another frame of
    // the class may be the single instance.
    if (FrBaseSetFn_ != nullptr && xFrBaseFn_ != nullptr && xFrBaseFn_() == this)
        FrBaseSetFn_(nullptr);
}

TfrVx::~TfrVx()
{
    // Events sent while the widget base takes the frame apart must not reach this part.
    qApp->removeEventFilter(this);
    BeforeDestructionP();
    MenuUnmergeP();
    // Each store writes its registered controls once more; the controls are children of the
    // frame and still alive here.
    delete std::exchange(xRegConf, nullptr);
    delete std::exchange(xConfOnShow, nullptr);

    // The page the frame sat on goes with it. When the frame is still on the page, it leaves
    // it first; when the page itself is being destroyed (it is deleting its children, this
    // frame among them), a deferred delete is all that is safe, and Qt drops it with the page.
    if (QWidget* xPage = xPage_.data()) {
        if (parent() != xPage) {
            delete xPage;
        } else if (xPage->children().contains(this)) {
            setParent(nullptr);
            delete xPage;
        } else {
            xPage->deleteLater();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Properties and hooks

void TfrVx::SetCanClose(bool Value)
{
    fCanClose = Value;
    acFrClose->setVisible(Value);
}

void TfrVx::SetCanDuplicate(bool Value)
{
    fCanDuplicate = Value;
}

void TfrVx::SetCaption(const QString& Value)
{
    sCaption = Value;
}

void TfrVx::FrBaseSetP(TfrVx*) {}

TfrVx* TfrVx::xFrBaseF()
{
    return nullptr;
}

QString TfrVx::sFrKeyF(const QMetaObject& xClass)
{
    return sClassKeyF(xClass);
}

void TfrVx::ResizeFinalP() {}

void TfrVx::NotificationP(const TNotifyData&) {}

QString TfrVx::sInfoF() const
{
    return sCaption;
}

void TfrVx::InitP()
{
    SetCanClose(true);
    fFreeOnClose = true;
    SetImageIndexP(acFrClose, VxImg::iImgFrClose, al->Images());
}

void TfrVx::InitDoneP()
{
    xRegConf->LoadP();
}

void TfrVx::ShowP()
{
    FrLogP(u"Show [%s]"_s, this);
    ShowChainP(this);
}

void TfrVx::HideP()
{
    FrLogP(u"Hide [%s]"_s, this);
    hide();
    fHiding = true;
}

bool TfrVx::fCanCloseF() const
{
    return fCanClose;
}

void TfrVx::DoHideP()
{
    HideP();
    if (!fFreeOnClose)
        return;
    // The page is noted before the frame leaves it, so that the destructor still takes it
    // along.
    if (xPage_ == nullptr)
        xPage_ = xOwnPageF();
    setParent(nullptr);
    TfmVxRes::F()->FreeP(this);
}

void TfrVx::acFrCloseExecute()
{
    DoHideP();
}

void TfrVx::ActivateFrameP()
{
    SetActive(true);
}

void TfrVx::ConfigItemAddP(QObject* tC, const QString& sAddon)
{
    xRegConf->AddP(tC, sAddon);
}

void TfrVx::ConfigItemAddOnShowP(QObject* tC, const QString& sAddon)
{
    xConfOnShow->AddP(tC, sAddon);
}

void TfrVx::tmInitTimer()
{
    TFrameVx::tmInitTimer();
    if (!fVisibleF())
        ShowP();
    if (!fShowDone) {
        fShowDone = true;
        xConfOnShow->LoadP();
    }
}

void TfrVx::FrameResize()
{
    // Qt's counterpart of "resized while the parent aligns its children": the frame got its
    // size from its parent's alignment layout.
    if (fResizeFinalDone || parentWidget() == nullptr)
        return;
    const TAlign eAlign = eAlignF(this);
    if (eAlign == TAlign::alNone || eAlign == TAlign::alCustom)
        return;
    fResizeFinalDone = true;
    ResizeFinalP();
}

void TfrVx::resizeEvent(QResizeEvent* xEvent)
{
    TFrameVx::resizeEvent(xEvent);
    FrameResize();
}

bool TfrVx::event(QEvent* xEvent)
{
    const bool fResult = TFrameVx::event(xEvent);
    if (xEvent->type() == QEvent::ParentChange && !fDestructionBegun)
        MenuMergeP();
    return fResult;
}

void TfrVx::MenuMergeP()
{
    QMenuBar* xTarget = nullptr;
    QWidget* xWindow = window();
    if (xWindow != this) {
        if (auto* xMain = qobject_cast<QMainWindow*>(xWindow))
            xTarget = qobject_cast<QMenuBar*>(xMain->menuWidget());
        else
            xTarget = xWindow->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
    }
    // Taken out and put in again: the frame may offer other menus by now.
    MenuUnmergeP();
    if (xTarget == nullptr)
        return;
    const auto iGroupF = [](const QAction* a) { return a->property("groupIndex").toInt(); };
    const QList<QAction*> Menus = mmn->actions();
    for (QAction* xMenu : Menus) {
        QAction* xBefore = nullptr;
        const QList<QAction*> Present = xTarget->actions();
        for (QAction* a : Present) {
            if (iGroupF(a) > iGroupF(xMenu)) {
                xBefore = a;
                break;
            }
        }
        xTarget->insertAction(xBefore, xMenu);
    }
    xMenuMergedInto_ = xTarget;
}

void TfrVx::MenuUnmergeP()
{
    QMenuBar* xTarget = xMenuMergedInto_.data();
    xMenuMergedInto_ = nullptr;
    if (xTarget == nullptr)
        return;
    const QList<QAction*> Menus = mmn->actions();
    for (QAction* xMenu : Menus)
        xTarget->removeAction(xMenu);
}

bool TfrVx::eventFilter(QObject* xWatched, QEvent* xEvent)
{
    if (xEvent->type() == QEvent::MouseButtonPress && xWatched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(xWatched);
        if (w == this || isAncestorOf(w))
            ActivateFrameP();
    }
    return TFrameVx::eventFilter(xWatched, xEvent);
}

// ---------------------------------------------------------------------------------------------
// Single instance

TfrVx* TfrVx::xFindOnceP(const QMetaObject& xClass, TfrVx* (*xFrBase)())
{
    TfrVx* x = xFrBase();
    if (x == nullptr)
        x = TVxFrames::F().xFrOfClassF(xClass);
    return x;
}

QWidget* TfrVx::xMainWindowF()
{
    return xMainFormF();
}

QWidget* TfrVx::xOwnPageF() const
{
    QWidget* xPage = parentWidget();
    if (xPage == nullptr)
        return nullptr;
    auto* xStack = qobject_cast<QStackedWidget*>(xPage->parentWidget());
    if (xStack == nullptr)
        return nullptr;
    auto* xTabs = qobject_cast<QTabWidget*>(xStack->parentWidget());
    if (xTabs == nullptr || xTabs->indexOf(xPage) < 0)
        return nullptr;
    return xPage;
}

// ---------------------------------------------------------------------------------------------
// Registry

TVxFrames& TVxFrames::F()
{
    static TVxFrames xFrames;
    return xFrames;
}

TfrVx* TVxFrames::xFrOfClassF(const QMetaObject& xClass) const
{
    for (TfrVx* x : Frames_) {
        if (x->metaObject()->inherits(&xClass))
            return x;
    }
    return nullptr;
}
