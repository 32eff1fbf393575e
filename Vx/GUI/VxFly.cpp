#include "Vx/GUI/VxFly.h"

#include "platform/SysUtils.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include <limits>

using namespace Qt::StringLiterals;

namespace {
// Pixels per animation step, and the width of the strip a fly-in starts from.
constexpr int ciStepPx = 5;
} // namespace

TVxFlyAddOptions::~TVxFlyAddOptions() = default;

TfmVxFly::TfmVxFly(QWidget* xParent)
    : TForm(xParent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(u"fmVxFly"_s);
    setWindowTitle(u"Flying Window"_s);
    // Shown without activation, so typing in the user's application goes on undisturbed.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    ePosition = TPosition::poDesigned;
    eBorderStyle = TFormBorderStyle::bsNone;

    tmFlyIn = new QTimer(this);
    tmFlyIn->setObjectName(u"tmFlyIn"_s);
    tmFlyIn->setInterval(15);
    connect(tmFlyIn, &QTimer::timeout, this, &TfmVxFly::tmFlyInTimer);
    tmFlyOut = new QTimer(this);
    tmFlyOut->setObjectName(u"tmFlyOut"_s);
    tmFlyOut->setInterval(12);
    connect(tmFlyOut, &QTimer::timeout, this, &TfmVxFly::tmFlyOutTimer);
    tmWaitForFlyOut = new QTimer(this);
    tmWaitForFlyOut->setObjectName(u"tmWaitForFlyOut"_s);
    tmWaitForFlyOut->setInterval(4000);
    connect(tmWaitForFlyOut, &QTimer::timeout, this, &TfmVxFly::FlyOutNow);

    resize(200, 163);
    FormCreate();
}

TfmVxFly::~TfmVxFly() = default;

void TfmVxFly::FormCreate()
{
    fDoFlyOut = false;
    iWidthFull = width();
    const QRect xWork = xWorkAreaF();
    setGeometry(xWork.left() + xWork.width() - width(), xWork.top() + xWork.height() - height(), width(), height());
}

void TfmVxFly::closeEvent(QCloseEvent* xEvent)
{
    xEvent->accept();
}

QRect TfmVxFly::xScreenRectF()
{
    const QScreen* xScreen = QGuiApplication::primaryScreen();
    return xScreen != nullptr ? xScreen->geometry() : QRect(0, 0, 1024, 768);
}

QRect TfmVxFly::xWorkAreaF()
{
    const QScreen* xScreen = QGuiApplication::primaryScreen();
    return xScreen != nullptr ? xScreen->availableGeometry() : QRect(0, 0, 1024, 768);
}

void TfmVxFly::SetFlyOut(bool Value)
{
    fDoFlyOut = Value;
    if (!isVisible())
        return;
    if (Value)
        tmWaitForFlyOut->start();
    else
        tmWaitForFlyOut->stop();
}

void TfmVxFly::SetFlyState(TFlyState Value)
{
    tmFlyOut->stop();
    if (Value == TFlyState::fsFlyOut)
        tmFlyOut->start();
    tmWaitForFlyOut->stop();
    if (Value == TFlyState::fsOpen && fDoFlyOut)
        tmWaitForFlyOut->start();
    if (Value == eFlyState)
        return;
    eFlyState = Value;
    if (Value == TFlyState::fsFlyIn)
        tmFlyIn->start();
    else
        tmFlyIn->stop();
    switch (Value) {
    case TFlyState::fsClose:
        close();
        break;
    case TFlyState::fsFlyIn: {
        const QRect xScreen = xScreenRectF();
        setGeometry(xScreen.left() + xScreen.width() - ciStepPx, y(), ciStepPx, height());
        break;
    }
    case TFlyState::fsOpen:
    case TFlyState::fsFlyOut:
        break;
    }
}

int TfmVxFly::FlyOutDelaySec() const
{
    return tmWaitForFlyOut->interval() / 1000;
}

void TfmVxFly::SetFlyOutDelaySec(int iSec)
{
    if (iSec < 0 || iSec > std::numeric_limits<int>::max() / 1000)
        throw ERangeError(u"Fly-out delay out of range: %1 s"_s.arg(iSec));
    tmWaitForFlyOut->setInterval(iSec * 1000);
}

void TfmVxFly::FlyOutP()
{
    SetFlyState(TFlyState::fsFlyOut);
}

void TfmVxFly::ShowP()
{
    SetFlyState(eFlyState == TFlyState::fsOpen ? TFlyState::fsOpen : TFlyState::fsFlyIn);
    if (!isVisible()) {
        // The window flags already make it a topmost tool window without taskbar button and
        // without owner, so it neither follows the main window into the tray nor takes the
        // focus.
        show();
        raise();
    }
}

void TfmVxFly::AddP(std::unique_ptr<TVxFlyAddOptions> T_Options)
{
    (void)T_Options;
}

void TfmVxFly::ClearP() {}

void TfmVxFly::tmFlyInTimer()
{
    setGeometry(x() - ciStepPx, y(), width() + ciStepPx, height());
    if (width() >= iWidthFull)
        SetFlyState(TFlyState::fsOpen);
    tmFlyOut->stop();
}

void TfmVxFly::tmFlyOutTimer()
{
    setGeometry(x() + ciStepPx, y(), width() - ciStepPx, height());
    if (width() <= ciStepPx)
        SetFlyState(TFlyState::fsClose);
}

void TfmVxFly::FlyOutNow()
{
    FlyOutP();
}
