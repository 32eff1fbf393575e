#pragma once
// What a user would see wrong in a window, checked on its widgets instead of by eye: a caption
// or picture cut, two controls over each other, a control outside its window or its parent (the
// parent clips it) or hidden behind the scroll bar of the area it lies in. The screenshot tests
// call it beside saving the picture.

class QMenu;
class QWidget;

namespace TestSupport {

// How high a control must be.
enum class TControlHeight
{
    // as high as Qt's size hints ask: what a Qt layout gives, so a page built with layouts that
    // squeezes a control shows here before the caption is cut
    LayoutHints,
    // as high as its caption's line (or its check box, its icon) needs inside its frame: for
    // windows placed by fixed geometry, whose controls are lower than Qt's hints
    CaptionFits,
};

// Every visible control under xRoot (labels, edits, buttons and check boxes, combo boxes, text
// views, group boxes) shows its caption whole, overlaps no other control and lies inside its
// parent and inside xRoot; with xViewport, each control in it also inside its visible width.
// Whole means: a one-line caption as wide as it needs; every line of a wrapped label inside the
// label (no word wider than it, nothing below its bottom edge); every item of a combo box that
// takes no typing inside its text field, since any can be chosen; a group box's title inside
// the box. Fails the test (fatally) when fewer than iMinControls are found, so that an empty or
// hidden window is no pass.
void ExpectWidgetsWholeP(const QWidget* xRoot, int iMinControls, TControlHeight eHeight,
                         const QWidget* xViewport = nullptr);

// A shown pop-up menu (it has no controls, only items): as wide and high as its items ask, on
// its screen, its items inside it and over none other. Fails (fatally) with fewer than
// iMinItems visible items.
void ExpectMenuWholeP(const QMenu* xMenu, int iMinItems);

} // namespace TestSupport
