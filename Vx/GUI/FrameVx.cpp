#include "Vx/GUI/FrameVx.h"

#include "Vx/GUI/VxGui.h"
#include "Vx/GUI/VxRes.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QTimer>

TFrameVx::TFrameVx(QWidget* AOwner, TCreateKey) : TFrame(AOwner)
{
    resize(320, 240);

    tmInit = new QTimer(this);
    tmInit->setObjectName(QStringLiteral("tmInit"));
    tmInit->setInterval(200);
    tmInit->setSingleShot(true);
    connect(tmInit, &QTimer::timeout, this, [this] { tmInitTimer(); });

    al = new TActionList(this, TfmVxRes::F()->iml16);
    al->setObjectName(QStringLiteral("al"));
    al->OnExecute = [this](QAction* xAction, bool& Handled) { alExecute(xAction, Handled); };

    connect(qApp, &QApplication::focusChanged, this, &TFrameVx::FocusChangedP);

    tmInit->start();
}

TFrameVx::~TFrameVx()
{
    // The widget base still clears the focus of children while it destroys them; by then the
    // frame's own part is gone, so it must no longer hear of focus changes.
    disconnect(qApp, nullptr, this, nullptr);
}

void TFrameVx::AfterConstructionP()
{
    wLCID = wLCIDDefaultF();
}

void TFrameVx::SetActive(bool Value)
{
    fActive = Value;
}

quint16 TFrameVx::wLCIDDefaultF() const
{
    return 7;
}

bool TFrameVx::fTransPrepareF()
{
    return true;
}

void TFrameVx::TransFinalizeP() {}

TForm* TFrameVx::xFmF() const
{
    return xParentFormF(const_cast<TFrameVx*>(this));
}

bool TFrameVx::fVisibleF() const
{
    return !(testAttribute(Qt::WA_WState_Hidden) && testAttribute(Qt::WA_WState_ExplicitShowHide));
}

void TFrameVx::tmInitTimer()
{
    tmInit->stop();
}

void TFrameVx::FrameEnter()
{
    SetActive(true);
}

void TFrameVx::FrameExit()
{
    SetActive(false);
}

void TFrameVx::alExecute(QAction* xAction, bool& Handled)
{
    ActionTraceP(xAction);
    Handled = false;
}

bool TFrameVx::event(QEvent* xEvent)
{
    const bool fResult = TFrame::event(xEvent);
    if (xEvent->type() == QEvent::ParentChange)
        ShowWithParentP();
    return fResult;
}

void TFrameVx::ShowWithParentP()
{
    if (parentWidget() != nullptr && parentWidget()->isVisible() && fVisibleF() && isHidden())
        show();
}

void TFrameVx::FocusChangedP(QWidget* xOld, QWidget* xNow)
{
    const auto fInside = [this](const QWidget* w) { return w != nullptr && (w == this || isAncestorOf(w)); };
    const bool fWas = fInside(xOld);
    const bool fIs = fInside(xNow);
    if (fIs && !fWas)
        FrameEnter();
    else if (fWas && !fIs)
        FrameExit();
}
