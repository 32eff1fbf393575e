#pragma once
// User-interface helpers shared by the frame framework, the item-frame list and the settings
// store: the screen with its monitors and a nesting busy cursor (one instance for the whole
// run), the check-list box, and stateless routines on controls, components and actions.
//
// Controls are widgets, components are QObjects and their names are objectNames; a form is a
// TForm (platform/widgets/Controls.h), and so is the application's main form.

#include "platform/widgets/Controls.h"

#include <QList>
#include <QListWidget>
#include <QPoint>
#include <QRect>
#include <QString>

class QAction;
class QObject;

// ---------------------------------------------------------------------------------------------
// The screen: monitors (from QScreen, in the order the system lists them) and the busy cursor.

class TScreenEx
{
public:
    // Number of non-default cursors set and not yet released.
    int iCnt = 0;

    // The screen's current cursor: the application's override cursor, Qt::ArrowCursor (the
    // default) when there is none.
    Qt::CursorShape Cursor() const;
    // Another cursor than the default: counts up and shows it. The default: counts down (not
    // below 0) and shows the default once the count is 0, so that only the last of nested
    // busy phases restores the default.
    void SetCursor(Qt::CursorShape eCursor);

    int iMonitorCountF() const;
    // Bounds of monitor iMonitor on the virtual desktop; an empty rectangle when there is no
    // such monitor.
    QRect MonitorRectF(int iMonitor) const;
    // The monitor that holds xPoint, -1 when it lies on none.
    int iMonitorAtF(const QPoint& xPoint) const;
    // The monitor that holds most of xWidget's window (the one Qt places it on), 0 when it
    // cannot be told.
    int iMonitorOfF(const QWidget* xWidget) const;

private:
    bool fOverride_ = false; // this object has an override cursor installed
};

// The one instance of the run.
extern TScreenEx xScreenEx;

// ---------------------------------------------------------------------------------------------
// A list box whose items carry a check box. It is a list widget like the plain list box, but a
// class of its own, so that code can tell the two apart (the settings store keeps the item
// index of a list box and the checks of a check-list box).

class TCheckListBox : public QListWidget
{
    Q_OBJECT

public:
    explicit TCheckListBox(QWidget* xParent = nullptr);

    // Appends an item with a check box (unchecked) and returns its index.
    int AddItemF(const QString& sText);
    bool fCheckedF(int iIndex) const;
    void SetCheckedP(int iIndex, bool fChecked);
};

// ---------------------------------------------------------------------------------------------
// Routines

// Shows xCtrl and each of its parents up to the window and raises each above its siblings; a
// page of a tab widget or stacked widget thereby becomes the current page.
void ShowChainP(QWidget* xCtrl);

// xCtrl itself when it is a form, else the first form among its parents; nullptr for nullptr.
// Raises EOwnGeneral "No parent control [name]" when there is no form above xCtrl.
TForm* xParentFormF(QWidget* xCtrl);

// Width (left/right aligned) or height (top/bottom aligned) of xCtrl as a percentage of its
// parent's, rounded to the nearest integer (ties to even); 50 for nullptr, a control without
// parent, another alignment, or a parent without size.
int iAlignSizePercentF(const QWidget* xCtrl);
// The reverse: sets the width or height to round(parent size / 100 * iPercent); nothing for
// nullptr, a control without parent or another alignment.
void AlignSizePercentSetP(QWidget* xCtrl, int iPercent);

// sBase reduced to an identifier (sIdentF), followed by the smallest number 0, 1, 2, ... for
// which xOwner has no direct child of that name. xOwner nullptr means the application object.
QString sUniqueNameF(QObject* xOwner, const QString& sBase);

// The names of xCtrl and its parents without their lower-case prefixes (sNameKeyF), from the
// outermost down to xCtrl, joined with "."; "Unassigned" when that is empty. Unnamed widgets
// and Qt's own inner widgets (names beginning with "qt_") are left out.
QString sControlPathF(const QWidget* xCtrl);

// The application's main form: the form that xActionFormF falls back on. Set by the program
// (its main window); nullptr until then and after the form is destroyed.
TForm* xMainFormF();
void SetMainFormP(TForm* xForm);

// The first form in the owner (parent) chain of xAction; the main form when there is none.
TForm* xActionFormF(const QAction* xAction);

// Writes "Exec <caption without &> [<form name key>]" (plus " on" or " off" for a checkable
// action) to the debug trace with the numbers 1 and 2; nothing when xAction or its form is
// missing. The caption falls back on the action's name when it is empty.
void ActionTraceP(const QAction* xAction);
