#include "tests/support/WidgetLayoutCheck.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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

// The width a combo box shows its text in: the style's edit field less the pixel either side it
// keeps free; the text is clipped there, not wrapped.
int iComboTextRoomF(const QComboBox* cb)
{
    QStyleOptionComboBox Opt;
    Opt.initFrom(cb);
    Opt.editable = cb->isEditable();
    Opt.frame = cb->hasFrame();
    Opt.iconSize = cb->iconSize();
    Opt.currentText = cb->currentText();
    Opt.subControls = QStyle::SC_All;
    return cb->style()->subControlRect(QStyle::CC_ComboBox, &Opt, QStyle::SC_ComboBoxEditField, cb).width() - 2;
}

// A combo box that takes no typing shows the chosen item's text and icon in its edit field; any
// item can be chosen (or loaded from the settings), so every item must fit there, not only the
// current one. An editable box scrolls its text like an edit and is judged as one.
void ExpectComboTextWholeP(const QComboBox* cb)
{
    if (cb->isEditable())
        return;
    const int iRoom = iComboTextRoomF(cb);
    const auto iNeededF = [cb](int i) {
        int iNeeded = cb->fontMetrics().horizontalAdvance(cb->itemText(i));
        if (!cb->itemIcon(i).isNull())
            iNeeded += cb->iconSize().width() + 4;
        return iNeeded;
    };
    for (int i = 0; i < cb->count(); ++i) {
        const int iNeeded = iNeededF(i);
        if (iNeeded <= iRoom)
            continue;
        if (i == cb->currentIndex()) {
            ADD_FAILURE() << "combo box text cut: \"" << cb->itemText(i).toStdString() << "\" needs " << iNeeded
                          << " px, the box shows " << iRoom << " px";
        } else {
            ADD_FAILURE() << "combo box item cut when chosen: \"" << cb->itemText(i).toStdString() << "\" needs "
                          << iNeeded << " px, the box shows " << iRoom << " px";
        }
    }
}

// A group box's title (and its check box) where the style draws it: beyond the box's edge it is
// clipped.
void ExpectGroupTitleWholeP(const QGroupBox* gb)
{
    if (gb->title().isEmpty() && !gb->isCheckable())
        return;
    QStyleOptionGroupBox Opt;
    Opt.initFrom(gb);
    Opt.text = gb->title();
    Opt.lineWidth = 1;
    Opt.midLineWidth = 0;
    Opt.textAlignment = gb->alignment();
    Opt.features = gb->isFlat() ? QStyleOptionFrame::Flat : QStyleOptionFrame::None;
    Opt.subControls = QStyle::SC_GroupBoxFrame;
    if (!gb->title().isEmpty())
        Opt.subControls |= QStyle::SC_GroupBoxLabel;
    if (gb->isCheckable())
        Opt.subControls |= QStyle::SC_GroupBoxCheckBox;
    QRect Title = gb->style()->subControlRect(QStyle::CC_GroupBox, &Opt, QStyle::SC_GroupBoxLabel, gb);
    if (gb->isCheckable())
        Title |= gb->style()->subControlRect(QStyle::CC_GroupBox, &Opt, QStyle::SC_GroupBoxCheckBox, gb);
    EXPECT_TRUE(gb->rect().contains(Title))
        << "group box title cut: \"" << gb->title().toStdString() << "\" reaches to x " << Title.right()
        << ", the box is " << gb->width() << " px wide";
}

// A line of a wrapped label as laid out in the label's room: its text, how wide it is and where
// it ends downwards.
struct TWrappedLine
{
    QString sText;
    double dWidth;
    double dBottom;
};

// The lines a wrapped label breaks its text into at iWidth: plain text as QPainter wraps it
// (between words, a word wider than the line stays whole and sticks out), rich text as its
// document does.
QList<TWrappedLine> WrappedLinesF(const QLabel* lb, int iWidth)
{
    const bool fRich =
        lb->textFormat() == Qt::RichText || (lb->textFormat() == Qt::AutoText && Qt::mightBeRichText(lb->text()));
    QList<TWrappedLine> Lines;
    if (fRich) {
        QTextDocument Doc;
        Doc.setDefaultFont(lb->font());
        Doc.setDocumentMargin(0);
        Doc.setHtml(lb->text());
        Doc.setTextWidth(iWidth);
        for (QTextBlock b = Doc.begin(); b.isValid(); b = b.next()) {
            const QTextLayout* xLayout = b.layout();
            const QPointF Pos = xLayout->position();
            for (int i = 0; i < xLayout->lineCount(); ++i) {
                const QTextLine Line = xLayout->lineAt(i);
                Lines.append({b.text().mid(Line.textStart(), Line.textLength()), Line.naturalTextWidth(),
                              Pos.y() + Line.y() + Line.height()});
            }
        }
        return Lines;
    }
    // as qt_format_text lays out a label's plain text: each paragraph wrapped at word
    // boundaries, lines one under another with the font's leading between them
    const QFontMetricsF Fm(lb->font());
    double dY = 0;
    for (const QString& sPara : lb->text().split(u'\n')) {
        QTextLayout xLayout(sPara, lb->font());
        QTextOption Option;
        Option.setWrapMode(QTextOption::WordWrap);
        xLayout.setTextOption(Option);
        xLayout.beginLayout();
        for (QTextLine Line = xLayout.createLine(); Line.isValid(); Line = xLayout.createLine()) {
            Line.setLineWidth(iWidth);
            if (!Lines.isEmpty())
                dY += Fm.leading();
            dY += Line.height();
            Lines.append({sPara.mid(Line.textStart(), Line.textLength()).trimmed(), Line.naturalTextWidth(), dY});
        }
        xLayout.endLayout();
    }
    return Lines;
}

// A wrapped label shows every line of its text whole: no word wider than the label, no line
// below its bottom edge, and it is as high as the label itself says it needs for its width.
void ExpectWrappedLinesWholeP(const QLabel* lb)
{
    if (lb->text().isEmpty() || !lb->pixmap().isNull())
        return;
    const int iMargin = lb->margin();
    QRect Room = lb->contentsRect().adjusted(iMargin, iMargin, -iMargin, -iMargin);
    // a framed label indents its text by half an x unless told otherwise, as QLabel does
    const int iIndent =
        lb->indent() >= 0 ? lb->indent() : (lb->frameWidth() > 0 ? lb->fontMetrics().horizontalAdvance(u'x') / 2 : 0);
    if (iIndent > 0) {
        if (lb->alignment() & (Qt::AlignLeft | Qt::AlignRight))
            Room.setWidth(Room.width() - iIndent);
        if (lb->alignment() & (Qt::AlignTop | Qt::AlignBottom))
            Room.setHeight(Room.height() - iIndent);
    }
    const QList<TWrappedLine> Lines = WrappedLinesF(lb, Room.width());
    for (qsizetype i = 0; i < Lines.size(); ++i) {
        const TWrappedLine& Line = Lines[i];
        if (std::ceil(Line.dWidth) > Room.width()) {
            ADD_FAILURE() << "wrapped label: line " << i + 1 << " \"" << Line.sText.toStdString() << "\" is "
                          << std::ceil(Line.dWidth) << " px wide, wider than the label's " << Room.width() << " px";
        }
        if (std::ceil(Line.dBottom) > Room.height()) {
            ADD_FAILURE() << "wrapped label: lines cut, " << i << " of " << Lines.size() << " fit (line " << i + 1
                          << " \"" << Line.sText.toStdString() << "\" is not); the text needs "
                          << std::ceil(Lines.last().dBottom) << " px high, the label shows " << Room.height() << " px";
            break;
        }
    }
    EXPECT_LE(lb->heightForWidth(lb->width()), lb->height())
        << "wrapped label: needs more height for its width of " << lb->width() << " px than it has";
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
    } else if (lb) {
        ExpectWrappedLinesWholeP(lb);
    } else if (const auto* cb = qobject_cast<const QComboBox*>(w)) {
        ExpectComboTextWholeP(cb);
    } else if (const auto* gb = qobject_cast<const QGroupBox*>(w)) {
        ExpectGroupTitleWholeP(gb);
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
        // the edit of an editable combo box is a part of the box, judged with it
        if (fControlF(w) && !qobject_cast<const QComboBox*>(w->parentWidget()))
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

void ExpectMenuWholeP(const QMenu* xMenu, int iMinItems)
{
    SCOPED_TRACE(sNameF(xMenu));
    QList<const QAction*> Items;
    for (const QAction* a : xMenu->actions())
        if (a->isVisible() && !a->isSeparator())
            Items << a;
    ASSERT_GE(Items.size(), iMinItems) << "too few visible items in " << sNameF(xMenu);
    ASSERT_TRUE(xMenu->isVisible()) << "the menu is not shown";
    // the menu's size hint is the room its items' captions, shortcuts and sub-menu arrows ask of
    // the style; a narrower menu cuts them
    EXPECT_GE(xMenu->width(), xMenu->sizeHint().width()) << "menu narrower than its items";
    EXPECT_GE(xMenu->height(), xMenu->sizeHint().height()) << "menu lower than its items";
    if (const QScreen* xScreen = xMenu->screen()) {
        EXPECT_TRUE(xScreen->geometry().contains(xMenu->geometry()))
            << "menu outside its screen at " << xMenu->x() << "," << xMenu->y();
    }
    for (const QAction* a : Items) {
        SCOPED_TRACE(a->text().toStdString());
        EXPECT_TRUE(xMenu->rect().contains(xMenu->actionGeometry(const_cast<QAction*>(a)))) << "item outside the menu";
        for (const QAction* o : Items)
            if (o != a) {
                EXPECT_FALSE(xMenu->actionGeometry(const_cast<QAction*>(a))
                                 .intersects(xMenu->actionGeometry(const_cast<QAction*>(o))))
                    << "overlaps " << o->text().toStdString();
            }
    }
}

} // namespace TestSupport
