#include "tests/support/WidgetLayoutCheck.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>

namespace TestSupport {

namespace {

bool fControlF(const QWidget* w)
{
    return qobject_cast<const QLabel*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QGroupBox*>(w);
}

// The room a push button gives its caption (and icon); its size hint carries the style's
// minimum width and would flag whole captions.
QRect PushButtonContentsF(const QPushButton* btn)
{
    QStyleOptionButton Opt;
    Opt.initFrom(btn);
    Opt.text = btn->text();
    Opt.icon = btn->icon();
    Opt.iconSize = btn->iconSize();
    return btn->style()->subElementRect(QStyle::SE_PushButtonContents, &Opt, btn);
}

// The height at which the caption's line (the box, the icon) is still shown whole.
int iCaptionHeightF(const QWidget* w)
{
    const int iLine = w->fontMetrics().height();
    if (const auto* cbx = qobject_cast<const QCheckBox*>(w))
        return std::max(iLine, cbx->style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, cbx));
    if (const auto* btn = qobject_cast<const QPushButton*>(w))
        return iLine + btn->height() - PushButtonContentsF(btn).height();
    if (const auto* tb = qobject_cast<const QToolButton*>(w); tb && tb->toolButtonStyle() == Qt::ToolButtonIconOnly)
        return tb->iconSize().height();
    if (const auto* ed = qobject_cast<const QLineEdit*>(w); ed && ed->hasFrame())
        return iLine + 2 * ed->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, ed);
    if (qobject_cast<const QComboBox*>(w))
        return iLine + 2 * w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w);
    return std::min(w->sizeHint().height(), w->minimumSizeHint().height());
}

// A caption or picture is never cut (a wrapping label wraps instead).
void ExpectCaptionWholeP(const QWidget* w, TControlHeight eHeight)
{
    const auto* lb = qobject_cast<const QLabel*>(w);
    if (const auto* btn = qobject_cast<const QPushButton*>(w)) {
        int iNeeded = btn->fontMetrics().horizontalAdvance(btn->text());
        if (!btn->icon().isNull())
            iNeeded += btn->iconSize().width() + 4;
        EXPECT_GE(PushButtonContentsF(btn).width(), iNeeded) << "caption cut";
    } else if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QToolButton*>(w) || (lb && !lb->wordWrap())) {
        EXPECT_GE(w->width(), w->sizeHint().width()) << "caption cut";
    }
    if (qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QGroupBox*>(w))
        return; // their contents are controls of their own
    const int iNeeded = eHeight == TControlHeight::LayoutHints
                            ? std::min(w->sizeHint().height(), w->minimumSizeHint().height())
                            : iCaptionHeightF(w);
    EXPECT_GE(w->height(), iNeeded) << "too low";
}

std::string sNameF(const QWidget* w)
{
    const QString sName =
        w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    if (const auto* lb = qobject_cast<const QLabel*>(w); lb && !lb->text().isEmpty())
        return QString(sName + u" \"" + lb->text().left(40) + u'"').toStdString();
    return sName.toStdString();
}

} // namespace

void ExpectWidgetsWholeP(const QWidget* xRoot, int iMinControls, TControlHeight eHeight, const QWidget* xViewport)
{
    QList<const QWidget*> Controls;
    for (const QWidget* w : xRoot->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(xRoot) || w->window() != xRoot->window())
            continue;
        if (fControlF(w))
            Controls << w;
    }
    ASSERT_GE(Controls.size(), iMinControls) << "too few visible controls in " << sNameF(xRoot);
    const auto xRectF = [xRoot](const QWidget* w) { return QRect(w->mapTo(xRoot, QPoint(0, 0)), w->size()); };
    for (const QWidget* w : Controls) {
        SCOPED_TRACE(sNameF(w));
        ExpectCaptionWholeP(w, eHeight);
        EXPECT_TRUE(xRoot->rect().contains(xRectF(w)))
            << "outside " << sNameF(xRoot) << " at " << xRectF(w).x() << "," << xRectF(w).y();
        EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry()))
            << "cut by its parent " << sNameF(w->parentWidget()) << " at " << w->x() << "," << w->y() << " "
            << w->width() << "x" << w->height();
        // inside the visible width, not behind a scroll bar
        if (xViewport != nullptr && xViewport->isAncestorOf(w)) {
            EXPECT_LE(w->mapTo(xViewport, QPoint(w->width(), 0)).x(), xViewport->width());
        }
        for (const QWidget* o : Controls)
            if (o != w && !w->isAncestorOf(o) && !o->isAncestorOf(w)) {
                EXPECT_FALSE(xRectF(w).intersects(xRectF(o))) << "overlaps " << sNameF(o);
            }
    }
}

} // namespace TestSupport
