#include "Vx/GUI/VxFrLitem.h"

#include "Vx/GUI/VxFrList.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPalette>

using namespace Qt::Literals::StringLiterals;

TfrVxFrLitem* TfrVxFrLitemClass::CreateF(TfrVxFrList* AOwner) const
{
    return CreateF_ != nullptr ? CreateF_(AOwner) : nullptr;
}

TfrVxFrLitem::TfrVxFrLitem(TfrVxFrList* AOwner) : TFrame(nullptr), xFrList(AOwner)
{
    setObjectName(u"frVxFrLitem"_s);
    resize(211, 27);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    // The item is entered when the focus moves into any of its controls, and left when it
    // moves out; a click on the bare item is handled in mousePressEvent.
    connect(qApp, &QApplication::focusChanged, this, &TfrVxFrLitem::FocusChangedP);
}

TfrVxFrLitem::~TfrVxFrLitem() = default;

int TfrVxFrLitem::Index() const
{
    return xFrList != nullptr ? static_cast<int>(xFrList->xList.indexOf(const_cast<TfrVxFrLitem*>(this))) : -1;
}

void TfrVxFrLitem::SelectedP(bool fSelected)
{
    if (fSelected)
        DoSelectedP();
    else
        DoDeselectedP();
}

void TfrVxFrLitem::DoSelectedP() {}

void TfrVxFrLitem::DoDeselectedP() {}

void TfrVxFrLitem::DoChangedP()
{
    if (xFrList != nullptr)
        xFrList->ListItemChangedP();
}

void TfrVxFrLitem::InitP() {}

QString TfrVxFrLitem::sInfoF() const
{
    return {};
}

void TfrVxFrLitem::OnChanged(QObject* /*Sender*/)
{
    DoChangedP();
}

void TfrVxFrLitem::FrameEnter()
{
    if (xFrList != nullptr)
        xFrList->SetFrLitem(this);
    setBackgroundRole(QPalette::Highlight);
}

void TfrVxFrLitem::FrameExit()
{
    setBackgroundRole(QPalette::Button);
}

void TfrVxFrLitem::mousePressEvent(QMouseEvent* xEvent)
{
    FrameEnter();
    TFrame::mousePressEvent(xEvent);
}

bool TfrVxFrLitem::fContainsF(const QWidget* w) const
{
    return w != nullptr && (w == this || isAncestorOf(w));
}

void TfrVxFrLitem::FocusChangedP(QWidget* xOld, QWidget* xNew)
{
    const bool fWasIn = fContainsF(xOld);
    const bool fIsIn = fContainsF(xNew);
    if (fIsIn && !fWasIn)
        FrameEnter();
    else if (fWasIn && !fIsIn)
        FrameExit();
}
