#include "platform/widgets/Controls.h"

#include <QVariant>
#include <QWidgetItem>

namespace {
// The alignment travels with the widget as a property, so that any widget class (an edit, a
// list box, a splitter) can be aligned without deriving from a class of ours.
constexpr const char* csAlignProperty = "tessaroAlign";
} // namespace

TAlign eAlignF(const QWidget* xWidget)
{
    if (xWidget == nullptr)
        return TAlign::alNone;
    const QVariant v = xWidget->property(csAlignProperty);
    return v.isValid() ? static_cast<TAlign>(v.toInt()) : TAlign::alNone;
}

void SetAlignP(QWidget* xWidget, TAlign eAlign)
{
    if (xWidget == nullptr)
        return;
    xWidget->setProperty(csAlignProperty, static_cast<int>(eAlign));
    QWidget* xParent = xWidget->parentWidget();
    if (xParent == nullptr)
        return;
    auto* xLayout = qobject_cast<TAlignLayout*>(xParent->layout());
    if (xLayout == nullptr && xParent->layout() == nullptr)
        xLayout = new TAlignLayout(xParent);
    if (xLayout != nullptr)
        xLayout->AlignWidgetP(xWidget, eAlign);
}

TAlignLayout::TAlignLayout(QWidget* xParent) : QLayout(xParent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

TAlignLayout::~TAlignLayout()
{
    qDeleteAll(Items_);
}

void TAlignLayout::addItem(QLayoutItem* xItem)
{
    Items_.append(xItem);
}

QLayoutItem* TAlignLayout::itemAt(int iIndex) const
{
    return Items_.value(iIndex);
}

QLayoutItem* TAlignLayout::takeAt(int iIndex)
{
    if (iIndex < 0 || iIndex >= Items_.size())
        return nullptr;
    return Items_.takeAt(iIndex);
}

int TAlignLayout::count() const
{
    return static_cast<int>(Items_.size());
}

void TAlignLayout::AlignWidgetP(QWidget* xWidget, TAlign eAlign)
{
    for (qsizetype i = 0; i < Items_.size(); ++i) {
        if (Items_[i]->widget() == xWidget) {
            delete Items_.takeAt(i);
            break;
        }
    }
    if (eAlign != TAlign::alNone && eAlign != TAlign::alCustom)
        Items_.append(new QWidgetItem(xWidget));
    invalidate();
    if (QWidget* xParent = parentWidget())
        setGeometry(xParent->contentsRect());
}

QSize TAlignLayout::sizeHint() const
{
    return minimumSize();
}

QSize TAlignLayout::minimumSize() const
{
    // The parent may shrink to nothing; aligned children are clipped, as in the designs.
    return {0, 0};
}

void TAlignLayout::setGeometry(const QRect& Rect)
{
    QLayout::setGeometry(Rect);
    QRect Free = Rect;
    QWidget* xClient = nullptr;
    for (QLayoutItem* xItem : Items_) {
        QWidget* w = xItem->widget();
        if (w == nullptr || w->isHidden())
            continue;
        switch (eAlignF(w)) {
        case TAlign::alTop:
            w->setGeometry(Free.left(), Free.top(), Free.width(), w->height());
            Free.setTop(Free.top() + w->height());
            break;
        case TAlign::alBottom:
            w->setGeometry(Free.left(), Free.bottom() + 1 - w->height(), Free.width(), w->height());
            Free.setBottom(Free.bottom() - w->height());
            break;
        case TAlign::alLeft:
            w->setGeometry(Free.left(), Free.top(), w->width(), Free.height());
            Free.setLeft(Free.left() + w->width());
            break;
        case TAlign::alRight:
            w->setGeometry(Free.right() + 1 - w->width(), Free.top(), w->width(), Free.height());
            Free.setRight(Free.right() - w->width());
            break;
        case TAlign::alClient:
            if (xClient == nullptr)
                xClient = w;
            break;
        default:
            break;
        }
    }
    if (xClient != nullptr)
        xClient->setGeometry(Free.normalized());
}

TFrame::TFrame(QWidget* xParent) : QFrame(xParent)
{
    setFrameShape(QFrame::NoFrame);
}

TPanel::TPanel(QWidget* xParent) : QFrame(xParent)
{
    SetBevelP(TBevel::bvRaised);
}

void TPanel::SetBevelP(TBevel eBevel)
{
    eBevel_ = eBevel;
    switch (eBevel) {
    case TBevel::bvNone:
        setFrameStyle(QFrame::NoFrame);
        break;
    case TBevel::bvLowered:
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        break;
    case TBevel::bvRaised:
        setFrameStyle(QFrame::Panel | QFrame::Raised);
        break;
    }
}

TForm::TForm(QWidget* xParent, Qt::WindowFlags eFlags) : QWidget(xParent, eFlags | Qt::Window) {}
