#include "Vx/GUI/VxFlyStack.h"

#include <QVariant>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {
// The item control's tag: the options object it shows.
constexpr const char* csTagProperty = "Tag";
const QString csSource = u"Vx/GUI/VxFlyStack.cpp"_s;
} // namespace

EAssertionFailed::EAssertionFailed(const QString& sMsg, const QString& sSource, int iLine)
    : Exception(u"%1 (%2, line %3)"_s.arg(sMsg, sSource).arg(iLine))
{
}

TVxFlyStackAddOptions::~TVxFlyStackAddOptions()
{
    delete xWc.data();
}

TfmVxFlyStack::TfmVxFlyStack(QWidget* xParent) : TfmVxFly(xParent)
{
    setObjectName(u"fmVxFlyStack"_s);
    setWindowTitle(QString());
    tmFree = new QTimer(this);
    tmFree->setObjectName(u"tmFree"_s);
    tmFree->setInterval(10);
    connect(tmFree, &QTimer::timeout, this, &TfmVxFlyStack::tmFreeTimer);
    resize(191, 129);
    FormCreate();
}

TfmVxFlyStack::~TfmVxFlyStack()
{
    // The item controls go with their options, before the stack container goes with the form.
    xList.clear();
}

void TfmVxFlyStack::SetItemStack(QWidget* Value)
{
    wcItemStack = Value;
    iHeighOffset = Value != nullptr ? height() - Value->height() : 0;
}

TVxFlyStackAddOptions* TfmVxFlyStack::xOptionsOfItemF(const QWidget* xItem)
{
    if (xItem == nullptr)
        return nullptr;
    return static_cast<TVxFlyStackAddOptions*>(xItem->property(csTagProperty).value<void*>());
}

void TfmVxFlyStack::AddShowP(const QString& sMsg)
{
    AddP(std::make_unique<TVxFlyStackAddOptions>(sMsg));
    ShowP();
}

void TfmVxFlyStack::AddP(std::unique_ptr<TVxFlyAddOptions> xOptions)
{
    TfmVxFly::AddP(nullptr);
    if (wcItemStack.isNull())
        throw EAssertionFailed(u"Fly: No item stack defined"_s, csSource, __LINE__);
    auto* xStackOptions = dynamic_cast<TVxFlyStackAddOptions*>(xOptions.get());
    if (xStackOptions == nullptr)
        throw EAssertionFailed(u"Fly: Invalid option class"_s, csSource, __LINE__);
    if (!xItemClass)
        throw EAssertionFailed(u"Fly: No item class defined"_s, csSource, __LINE__);

    std::unique_ptr<TVxFlyStackAddOptions> xOwned(xStackOptions);
    xOptions.release();
    QWidget* xItem = xItemClass(wcItemStack);
    xItem->setProperty(csTagProperty, QVariant::fromValue(static_cast<void*>(xStackOptions)));
    xStackOptions->xWc = xItem;
    ItemPlaceP(xItem, xStackOptions);
    xList.push_back(std::move(xOwned));
    StackLayoutP();
}

void TfmVxFlyStack::ClearP()
{
    TfmVxFly::ClearP();
    xList.clear();
}

void TfmVxFlyStack::ClearCloseP()
{
    ClearP();
    close();
}

void TfmVxFlyStack::ClearAndClose()
{
    ClearCloseP();
}

void TfmVxFlyStack::ShowP()
{
    TfmVxFly::ShowP();
    StackLayoutP();
}

int TfmVxFlyStack::iStackHeightMinF()
{
    return 2;
}

void TfmVxFlyStack::ItemPlaceP(QWidget* xItem, TVxFlyAddOptions* xOptions)
{
    (void)xOptions;
    xItem->setParent(wcItemStack);
    SetAlignP(xItem, TAlign::alTop);
    xItem->setCursor(Qt::PointingHandCursor);
    xItem->setVisible(true);
}

void TfmVxFlyStack::tmFreeTimer()
{
    tmFree->stop();
    QObject* xObj = xFreeObj.data();
    xFreeObj = nullptr;
    delete xObj;
}

void TfmVxFlyStack::StackLayoutP()
{
    const QRect xWork = xWorkAreaF();
    resize(width(), iStackHeightMinF());
    int iSum = 0;
    for (auto it = xList.rbegin(); it != xList.rend(); ++it) {
        QWidget* xItem = (*it)->xWc.data();
        if (xItem == nullptr || xItem->isHidden())
            continue;
        // Top-aligned items are laid out in the order they were aligned: aligning them again
        // newest first keeps the layout in the order placed here.
        SetAlignP(xItem, TAlign::alNone);
        SetAlignP(xItem, TAlign::alTop);
        xItem->move(xItem->x(), iSum);
        iSum += xItem->height();
    }
    const int iHeight = iSum + iHeighOffset;
    setGeometry(x(), xWork.top() + xWork.height() - iHeight, width(), iHeight);
}
