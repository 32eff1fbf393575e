#pragma once
// The control vocabulary the forms and frames of this program are designed in: a window with
// placement rules (TForm), a plain frame (TFrame), a panel (TPanel), and the edge alignment of
// child controls (TAlign) that every page, panel and frame of the designs uses. Alignment is a
// property of the child; the parent lays its aligned children out with TAlignLayout: in the
// order they were aligned, top and bottom children take the full width at their own height,
// left and right children the remaining height at their own width, and a client child fills
// what is left. Children without alignment keep the geometry they are given.

#include <QFrame>
#include <QLayout>
#include <QList>
#include <QPointer>
#include <QWidget>

enum class TAlign : int
{
    alNone = 0,
    alTop = 1,
    alBottom = 2,
    alLeft = 3,
    alRight = 4,
    alClient = 5,
    alCustom = 6,
};

// The alignment of xWidget; alNone for a widget that was never aligned (or nullptr).
TAlign eAlignF(const QWidget* xWidget);

// Aligns xWidget inside its parent. The parent gets a TAlignLayout when it has no layout yet;
// a parent with another layout keeps it (the alignment is then only stored). alNone and
// alCustom take the widget out of the alignment: it keeps its current geometry.
void SetAlignP(QWidget* xWidget, TAlign eAlign);

// Lays out the aligned children of its widget. It never owns or deletes the children.
class TAlignLayout : public QLayout
{
    Q_OBJECT

public:
    explicit TAlignLayout(QWidget* xParent);
    ~TAlignLayout() override;

    // Layout interface. Items only come through SetAlignP; addItem exists for QLayout and
    // takes ownership of what it is given.
    void addItem(QLayoutItem* xItem) override;
    QLayoutItem* itemAt(int iIndex) const override;
    QLayoutItem* takeAt(int iIndex) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& Rect) override;

    // Adds or removes xWidget as an aligned child (called by SetAlignP).
    void AlignWidgetP(QWidget* xWidget, TAlign eAlign);

private:
    QList<QLayoutItem*> Items_;
};

// The platform's plain frame: a reusable child control tree (items of a list, the hotkey
// editor) placed on a page or panel of a window.
class TFrame : public QFrame
{
    Q_OBJECT

public:
    explicit TFrame(QWidget* xParent = nullptr);
};

// A panel: a frame with an optional bevel that groups controls.
class TPanel : public QFrame
{
    Q_OBJECT

public:
    enum class TBevel
    {
        bvNone,
        bvLowered,
        bvRaised,
    };

    explicit TPanel(QWidget* xParent = nullptr);

    TBevel eBevel() const { return eBevel_; }
    void SetBevelP(TBevel eBevel);

private:
    TBevel eBevel_ = TBevel::bvRaised;
};

// Where a form is placed when it is shown first (the placement rules of the settings store
// read it: designed and default positions keep their stored place, centred ones do not).
enum class TPosition
{
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter,
};

// How a form's frame behaves: sizeable forms keep a stored size, the others do not.
enum class TFormBorderStyle
{
    bsNone,
    bsSingle,
    bsSizeable,
    bsDialog,
    bsToolWindow,
    bsSizeToolWin,
};

// A top-level window of the program.
class TForm : public QWidget
{
    Q_OBJECT

public:
    explicit TForm(QWidget* xParent = nullptr, Qt::WindowFlags eFlags = {});

    TPosition ePosition = TPosition::poDefaultPosOnly;
    TFormBorderStyle eBorderStyle = TFormBorderStyle::bsSizeable;
};
