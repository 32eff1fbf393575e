#pragma once
// A fly-out: a small borderless window that slides in from the right edge of the primary
// screen above the task bar, stays for a while and slides out again. It never takes the focus
// from the application the user types into and has no taskbar button.
//
// States: fsClose (hidden) -> ShowP -> fsFlyIn (grows leftwards by 5 pixels per tmFlyIn tick
// from a 5-pixel strip at the screen edge) -> full width -> fsOpen -> after FlyOutDelaySec,
// only when FlyOut is true -> fsFlyOut (shrinks by 5 pixels per tmFlyOut tick) -> width 5 or
// less -> fsClose. ShowP while sliding out slides in again from the edge; ShowP while open
// restarts the wait. Writing FlyState performs the same transitions.
//
// A descendant shows content by overriding AddP and ClearP (TfmVxFlyStack does).

#include "platform/widgets/Controls.h"

#include <QTimer>
#include <memory>

enum class TFlyState
{
    fsClose,
    fsFlyIn,
    fsOpen,
    fsFlyOut,
};

// What is passed to AddP: a descendant of the fly-out defines what a message holds.
class TVxFlyAddOptions
{
public:
    virtual ~TVxFlyAddOptions();
};

class TfmVxFly : public TForm
{
    Q_OBJECT

public:
    explicit TfmVxFly(QWidget* xParent = nullptr);
    ~TfmVxFly() override;

    // The window leaves by itself FlyOutDelaySec after it is fully in.
    bool FlyOut() const { return fDoFlyOut; }
    virtual void SetFlyOut(bool Value);

    TFlyState FlyState() const { return eFlyState; }
    void SetFlyState(TFlyState Value);

    // The wait before leaving in whole seconds (tmWaitForFlyOut's interval / 1000, the rest
    // dropped). A negative value raises ERangeError and leaves the interval unchanged.
    int FlyOutDelaySec() const;
    void SetFlyOutDelaySec(int iSec);

    // Slides the window out.
    virtual void FlyOutP();
    // Slides the window in (or keeps it open and restarts the wait) and shows it without
    // activating it.
    virtual void ShowP();
    // Adds a message (nothing here; descendants show it). The fly-out owns T_Options.
    virtual void AddP(std::unique_ptr<TVxFlyAddOptions> T_Options);
    // Removes every message (nothing here).
    virtual void ClearP();

    // Full width of the window: its design width at creation.
    int iWidthFull = 0;

    QTimer* tmFlyIn = nullptr;         // 15 ms, one fly-in step per tick
    QTimer* tmFlyOut = nullptr;        // 12 ms, one fly-out step per tick
    QTimer* tmWaitForFlyOut = nullptr; // 4000 ms, then FlyOutNow

public Q_SLOTS:
    void tmFlyInTimer();
    void tmFlyOutTimer();
    void FlyOutNow();

protected:
    // Width at creation and the place at the bottom-right corner of the primary screen's work
    // area. Descendants that change the design size in their constructor call it again.
    void FormCreate();
    // Closing only hides the window; the fly-out lives as long as its owner.
    void closeEvent(QCloseEvent* xEvent) override;

    // The primary screen's full and available (work area) rectangles.
    static QRect xScreenRectF();
    static QRect xWorkAreaF();

private:
    bool fDoFlyOut = false;
    TFlyState eFlyState = TFlyState::fsClose;
};
