#include "Vx/GUI/VxFrList.h"

#include "Vx/GUI/VxGui.h"
#include "Vx/GUI/VxRes.h"
#include "platform/SysUtils.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

QAction* xActionF(QObject* xOwner, const QString& sName, const QString& sCaption)
{
    auto* ac = new QAction(sCaption, xOwner);
    ac->setObjectName(sName);
    ac->setToolTip(sCaption);
    ac->setStatusTip(sCaption);
    return ac;
}

QToolButton* xToolButtonF(QToolBar* tbr, QAction* ac, const QString& sName)
{
    tbr->addAction(ac);
    auto* btn = qobject_cast<QToolButton*>(tbr->widgetForAction(ac));
    if (btn != nullptr)
        btn->setObjectName(sName);
    return btn;
}

} // namespace

TfrVxFrList::TfrVxFrList(QWidget* AOwner) : TFrame(AOwner)
{
    setObjectName(u"frVxFrList"_s);
    resize(211, 343);

    pnlCli = new TPanel(this);
    pnlCli->setObjectName(u"pnlCli"_s);
    pnlCli->SetBevelP(TPanel::TBevel::bvNone);
    SetAlignP(pnlCli, TAlign::alClient);

    pnlTop = new TPanel(pnlCli);
    pnlTop->setObjectName(u"pnlTop"_s);
    pnlTop->SetBevelP(TPanel::TBevel::bvNone);
    pnlTop->resize(pnlTop->width(), 23);
    SetAlignP(pnlTop, TAlign::alTop);

    lbTitle = new QLabel(u"List"_s, pnlTop);
    lbTitle->setObjectName(u"lbTitle"_s);
    lbTitle->move(4, 3);
    QFont xFont(u"Tahoma"_s);
    xFont.setPointSize(8);
    xFont.setBold(true);
    lbTitle->setFont(xFont);
    lbTitle->setForegroundRole(QPalette::Highlight);

    acAdd = xActionF(this, u"acAdd"_s, u"Hinzufügen"_s);
    acDelete = xActionF(this, u"acDelete"_s, u"Entfernen"_s);
    acMoveUp = xActionF(this, u"acMoveUp"_s, u"Nach oben"_s);
    acMoveDown = xActionF(this, u"acMoveDown"_s, u"Nach unten"_s);
    connect(acAdd, &QAction::triggered, this, &TfrVxFrList::acAddExecute);
    connect(acDelete, &QAction::triggered, this, &TfrVxFrList::acDeleteExecute);
    connect(acMoveUp, &QAction::triggered, this, &TfrVxFrList::acMoveUpExecute);
    connect(acMoveDown, &QAction::triggered, this, &TfrVxFrList::acMoveDownExecute);

    tbr = new QToolBar(pnlTop);
    tbr->setObjectName(u"tbr"_s);
    tbr->setIconSize(QSize(16, 16));
    tbr->setToolButtonStyle(Qt::ToolButtonIconOnly);
    tbr->setMovable(false);
    tbr->setFloatable(false);
    tbr->resize(107, 23);
    // The style's frame and item margin (4 pixels each side) left the buttons 15 pixels of the
    // panel's 23, less than their 16-pixel pictures.
    tbr->setStyleSheet(u"QToolBar { border: none; padding: 0px; }"_s);
    btnAdd = xToolButtonF(tbr, acAdd, u"btnAdd"_s);
    btnDelete = xToolButtonF(tbr, acDelete, u"btnDelete"_s);
    btnMoveUp = xToolButtonF(tbr, acMoveUp, u"btnMoveUp"_s);
    btnMoveDown = xToolButtonF(tbr, acMoveDown, u"btnMoveDown"_s);
    SetAlignP(tbr, TAlign::alRight);

    sbx = new QScrollArea(pnlCli);
    sbx->setObjectName(u"sbx"_s);
    sbx->setFrameShape(QFrame::NoFrame);
    sbx->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sbx->setWidgetResizable(false);
    auto* xContents = new QWidget();
    xContents->setObjectName(u"sbxContents"_s);
    sbx->setWidget(xContents);
    sbx->viewport()->installEventFilter(this);
    SetAlignP(sbx, TAlign::alClient);

    ppm = new QMenu(this);
    ppm->setObjectName(u"ppm"_s);
    ppm->addAction(acAdd);
    ppm->addAction(acDelete);
    ppm->addAction(acMoveUp);
    ppm->addAction(acMoveDown);

    InitImagesP();
}

TfrVxFrList::~TfrVxFrList()
{
    // The items go with the list: they lose their parent first, which tells them that they
    // are not deleted on their own (a subscription item then keeps its subscription).
    xFrLitem = nullptr;
    xList.clear();
    for (TfrVxFrLitem* xLi : sbx->widget()->findChildren<TfrVxFrLitem*>(Qt::FindDirectChildrenOnly)) {
        xLi->xFrList = nullptr;
        xLi->setParent(nullptr);
        delete xLi;
    }
}

void TfrVxFrList::InitImagesP()
{
    const TImageList* iml = TfmVxRes::F()->iml16;
    SetImageIndexP(acAdd, VxImg::iImgAdd, iml);
    SetImageIndexP(acDelete, VxImg::iImgDelete, iml);
    SetImageIndexP(acMoveUp, VxImg::iImgMoveUp, iml);
    SetImageIndexP(acMoveDown, VxImg::iImgMoveDown, iml);
}

void TfrVxFrList::SetMinItems(int Value)
{
    iMinItems = Value;
    while (Count() < iMinItems)
        xItemAddF();
}

void TfrVxFrList::SetFrLitem(TfrVxFrLitem* Value)
{
    if (Value == xFrLitem)
        return;
    if (xFrLitem != nullptr)
        xFrLitem->SelectedP(false);
    xFrLitem = Value;
    if (xFrLitem != nullptr)
        xFrLitem->SelectedP(true);
    ActionsUpdateP();
    ListItemChangedP();
}

void TfrVxFrList::ClearP()
{
    SetFrLitem(nullptr);
    while (!xList.isEmpty()) {
        TfrVxFrLitem* xLi = xList.takeLast();
        delete xLi;
    }
    ItemsLayoutP();
}

void TfrVxFrList::ListItemChangedP() {}

bool TfrVxFrList::fDeleteF(TfrVxFrLitem* xLi)
{
    if (xLi == nullptr)
        return false;
    SetFrLitem(xLi);
    acDeleteExecute();
    return true;
}

TfrVxFrLitem* TfrVxFrList::xItemAddF()
{
    TfrVxFrLitem* xLi = xClassItem.CreateF(this);
    if (xLi == nullptr)
        throw Exception(u"Keine Klasse der Listeneinträge ["_s + objectName() + u"]"_s);
    // Items are children of the scroll box contents, so their names are unique there.
    xLi->setObjectName(sUniqueNameF(sbx->widget(), u"frVi"_s));
    xList.append(xLi);
    xLi->setParent(sbx->widget());
    xLi->move(0, 999);
    xLi->show();
    ItemsLayoutP();
    SetFrLitem(xLi);
    return xLi;
}

void TfrVxFrList::ActionsUpdateP()
{
    const int iPos = xFrLitem != nullptr ? static_cast<int>(xList.indexOf(xFrLitem)) : -1;
    acAdd->setEnabled(Count() < iItemsMax);
    acDelete->setEnabled(xFrLitem != nullptr && Count() > iMinItems);
    acMoveUp->setEnabled(xFrLitem != nullptr && Count() > 1 && iPos > 0);
    acMoveDown->setEnabled(xFrLitem != nullptr && Count() > 1 && iPos < Count() - 1);
}

void TfrVxFrList::acAddExecute()
{
    // The action is disabled at the limit; a queued trigger must not pass it either.
    if (Count() >= iItemsMax)
        return;
    xItemAddF();
}

void TfrVxFrList::acDeleteExecute()
{
    TfrVxFrLitem* xLi = xFrLitem;
    if (xLi == nullptr)
        return;
    setFocus(Qt::OtherFocusReason);
    xLi->hide();
    int p = static_cast<int>(xList.indexOf(xLi));
    xList.removeAll(xLi);
    SetFrLitem(nullptr);
    delete xLi;
    ItemsLayoutP();
    if (p > Count() - 1)
        p = Count() - 1;
    if (p >= 0)
        SetFrLitem(xList[p]);
}

void TfrVxFrList::acMoveUpExecute()
{
    ItemMoveP(-1);
}

void TfrVxFrList::acMoveDownExecute()
{
    ItemMoveP(+1);
}

int TfrVxFrList::iMoveShiftF(int iHeight, int d)
{
    return static_cast<int>(std::nearbyint(d * iHeight * 1.1));
}

void TfrVxFrList::ItemMoveP(int d)
{
    if (xFrLitem == nullptr)
        return;
    const int p = static_cast<int>(xList.indexOf(xFrLitem));
    const int q = p + d;
    if (p < 0 || q < 0 || q >= Count())
        return;
    xList.move(p, q);
    // The item is pushed past its neighbour's edge; the layout then shows it in its new
    // place in the list, whatever the heights of the two items.
    xFrLitem->move(xFrLitem->x(), xFrLitem->y() + iMoveShiftF(xFrLitem->height(), d));
    ItemsLayoutP();
    ActionsUpdateP();
    ListItemChangedP();
}

void TfrVxFrList::ItemsLayoutP()
{
    QWidget* xContents = sbx->widget();
    const int iWidth = sbx->viewport()->width();
    int y = 0;
    for (TfrVxFrLitem* xLi : std::as_const(xList)) {
        if (xLi->isHidden())
            continue;
        xLi->setGeometry(0, y, iWidth, xLi->height());
        y += xLi->height();
    }
    xContents->resize(iWidth, y);
}

void TfrVxFrList::IterateItemsP(const TItemProc& xIp) const
{
    const TfrVxFrLitemList xItems = xList;
    for (TfrVxFrLitem* xLi : xItems)
        xIp(xLi);
}

bool TfrVxFrList::fItemFirstOkF()
{
    if (xList.isEmpty())
        return false;
    SetFrLitem(xList.first());
    return true;
}

bool TfrVxFrList::fNextF()
{
    const int p = xFrLitem != nullptr ? static_cast<int>(xList.indexOf(xFrLitem)) : -1;
    if (p < 0 || p >= Count() - 1)
        return false;
    SetFrLitem(xList[p + 1]);
    return true;
}

bool TfrVxFrList::fPrevF()
{
    const int p = xFrLitem != nullptr ? static_cast<int>(xList.indexOf(xFrLitem)) : -1;
    if (p <= 0)
        return false;
    SetFrLitem(xList[p - 1]);
    return true;
}

void TfrVxFrList::contextMenuEvent(QContextMenuEvent* xEvent)
{
    ppm->popup(xEvent->globalPos());
    xEvent->accept();
}

bool TfrVxFrList::eventFilter(QObject* xWatched, QEvent* xEvent)
{
    if (xWatched == sbx->viewport() && xEvent->type() == QEvent::Resize)
        ItemsLayoutP();
    return TFrame::eventFilter(xWatched, xEvent);
}
