#include "Vx/GUI/VxGui.h"

#include "Vx/core/VxConsole.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>

#include <cmath>

using namespace Qt::StringLiterals;

TScreenEx xScreenEx;

// =============================================================================================
// TScreenEx

Qt::CursorShape TScreenEx::Cursor() const
{
    const QCursor* xCursor = QGuiApplication::overrideCursor();
    return xCursor == nullptr ? Qt::ArrowCursor : xCursor->shape();
}

void TScreenEx::SetCursor(Qt::CursorShape eCursor)
{
    if (eCursor != Qt::ArrowCursor) {
        ++iCnt;
        // One override of ours at a time: nesting is counted here, not on Qt's cursor stack.
        if (fOverride_) {
            QGuiApplication::changeOverrideCursor(QCursor(eCursor));
        } else {
            QGuiApplication::setOverrideCursor(QCursor(eCursor));
            fOverride_ = true;
        }
        return;
    }
    if (iCnt > 0)
        --iCnt;
    if (iCnt == 0 && fOverride_) {
        QGuiApplication::restoreOverrideCursor();
        fOverride_ = false;
    }
}

int TScreenEx::iMonitorCountF() const
{
    return int(QGuiApplication::screens().size());
}

QRect TScreenEx::MonitorRectF(int iMonitor) const
{
    const QList<QScreen*> Screens = QGuiApplication::screens();
    if (iMonitor < 0 || iMonitor >= Screens.size())
        return QRect();
    return Screens[iMonitor]->geometry();
}

int TScreenEx::iMonitorAtF(const QPoint& xPoint) const
{
    const QList<QScreen*> Screens = QGuiApplication::screens();
    for (qsizetype i = 0; i < Screens.size(); ++i)
        if (Screens[i]->geometry().contains(xPoint))
            return int(i);
    return -1;
}

int TScreenEx::iMonitorOfF(const QWidget* xWidget) const
{
    if (xWidget == nullptr)
        return 0;
    const QWidget* xWindow = xWidget->window();
    // The monitor under the window's centre is the one the user sees it on; a window that
    // was never shown has no place yet and reports the screen Qt would show it on.
    const int iAtCentre = iMonitorAtF(xWindow->frameGeometry().center());
    if (iAtCentre >= 0)
        return iAtCentre;
    const qsizetype i = QGuiApplication::screens().indexOf(xWindow->screen());
    return i < 0 ? 0 : int(i);
}

// =============================================================================================
// TCheckListBox

TCheckListBox::TCheckListBox(QWidget* xParent) : QListWidget(xParent) {}

int TCheckListBox::AddItemF(const QString& sText)
{
    auto* xItem = new QListWidgetItem(sText, this);
    xItem->setFlags(xItem->flags() | Qt::ItemIsUserCheckable);
    xItem->setCheckState(Qt::Unchecked);
    return row(xItem);
}

bool TCheckListBox::fCheckedF(int iIndex) const
{
    const QListWidgetItem* xItem = item(iIndex);
    return xItem != nullptr && xItem->checkState() == Qt::Checked;
}

void TCheckListBox::SetCheckedP(int iIndex, bool fChecked)
{
    QListWidgetItem* xItem = item(iIndex);
    if (xItem == nullptr)
        throw EListError(u"List index out of bounds (%1)"_s.arg(iIndex));
    xItem->setFlags(xItem->flags() | Qt::ItemIsUserCheckable);
    xItem->setCheckState(fChecked ? Qt::Checked : Qt::Unchecked);
}

// =============================================================================================
// Routines

void ShowChainP(QWidget* xCtrl)
{
    for (QWidget* w = xCtrl; w != nullptr; w = w->parentWidget()) {
        QWidget* xParent = w->isWindow() ? nullptr : w->parentWidget();
        // A page becomes the current page of its stack (a tab widget's pages live in one).
        if (auto* xStack = qobject_cast<QStackedWidget*>(xParent)) {
            if (auto* xTabs = qobject_cast<QTabWidget*>(xStack->parentWidget()); xTabs != nullptr)
                xTabs->setCurrentWidget(w);
            else
                xStack->setCurrentWidget(w);
        }
        w->show();
        w->raise();
        if (w->isWindow())
            break;
    }
}

TForm* xParentFormF(QWidget* xCtrl)
{
    if (xCtrl == nullptr)
        return nullptr;
    for (QWidget* w = xCtrl; w != nullptr; w = w->parentWidget())
        if (auto* xForm = qobject_cast<TForm*>(w))
            return xForm;
    throw EOwnGeneral::CreateFmt(u"No parent control [%s]"_s, {xCtrl->objectName()});
}

namespace {

bool fHorizontalF(TAlign eAlign)
{
    return eAlign == TAlign::alLeft || eAlign == TAlign::alRight;
}

bool fVerticalF(TAlign eAlign)
{
    return eAlign == TAlign::alTop || eAlign == TAlign::alBottom;
}

// Round to nearest with ties to even (the default rounding mode of the floating-point unit).
int iRoundF(double d)
{
    return static_cast<int>(std::nearbyint(d));
}

void RelayoutP(QWidget* xParent)
{
    if (QLayout* xLayout = xParent->layout()) {
        xLayout->invalidate();
        xLayout->setGeometry(xParent->contentsRect());
    }
}

} // namespace

int iAlignSizePercentF(const QWidget* xCtrl)
{
    if (xCtrl == nullptr || xCtrl->parentWidget() == nullptr)
        return 50;
    const QWidget* xParent = xCtrl->parentWidget();
    const TAlign eAlign = eAlignF(xCtrl);
    int iOwn = 0;
    int iParent = 0;
    if (fHorizontalF(eAlign)) {
        iOwn = xCtrl->width();
        iParent = xParent->width();
    } else if (fVerticalF(eAlign)) {
        iOwn = xCtrl->height();
        iParent = xParent->height();
    } else {
        return 50;
    }
    // A parent without size has no percentage to give (the division would be by zero).
    if (iParent <= 0)
        return 50;
    return iRoundF(double(iOwn) / double(iParent) * 100.0);
}

void AlignSizePercentSetP(QWidget* xCtrl, int iPercent)
{
    if (xCtrl == nullptr || xCtrl->parentWidget() == nullptr)
        return;
    QWidget* xParent = xCtrl->parentWidget();
    const TAlign eAlign = eAlignF(xCtrl);
    if (fHorizontalF(eAlign))
        xCtrl->resize(iRoundF(double(xParent->width()) / 100.0 * iPercent), xCtrl->height());
    else if (fVerticalF(eAlign))
        xCtrl->resize(xCtrl->width(), iRoundF(double(xParent->height()) / 100.0 * iPercent));
    else
        return;
    RelayoutP(xParent);
}

QString sUniqueNameF(QObject* xOwner, const QString& sBase)
{
    QObject* xIn = xOwner != nullptr ? xOwner : QCoreApplication::instance();
    const QString sStem = sIdentF(sBase);
    for (int i = 0;; ++i) {
        const QString sName = sStem + QString::number(i);
        if (xIn == nullptr || xIn->findChild<QObject*>(sName, Qt::FindDirectChildrenOnly) == nullptr)
            return sName;
    }
}

QString sControlPathF(const QWidget* xCtrl)
{
    QStringList Names;
    for (const QWidget* w = xCtrl; w != nullptr; w = w->parentWidget()) {
        if (w->objectName().isEmpty() || w->objectName().startsWith(u"qt_"_s))
            continue;
        Names.prepend(sNameKeyF(w));
    }
    const QString sPath = Names.join(u'.');
    return sPath.isEmpty() ? u"Unassigned"_s : sPath;
}

namespace {
QPointer<TForm>& MainForm()
{
    static QPointer<TForm> xForm;
    return xForm;
}
} // namespace

TForm* xMainFormF()
{
    return MainForm().data();
}

void SetMainFormP(TForm* xForm)
{
    MainForm() = xForm;
}

TForm* xActionFormF(const QAction* xAction)
{
    if (xAction != nullptr)
        for (QObject* o = xAction->parent(); o != nullptr; o = o->parent())
            if (auto* xForm = qobject_cast<TForm*>(o))
                return xForm;
    return xMainFormF();
}

void ActionTraceP(const QAction* xAction)
{
    if (xAction == nullptr)
        return;
    const TForm* xForm = xActionFormF(xAction);
    if (xForm == nullptr)
        return;
    QString sText = xAction->text().remove(u'&');
    if (sText.isEmpty())
        sText = xAction->objectName();
    QString sLine = u"Exec "_s + sText + u" ["_s + sNameKeyF(xForm) + u']';
    // A checkable action toggles itself when triggered, so its new state belongs to the trace.
    if (xAction->isCheckable())
        sLine += xAction->isChecked() ? u" on"_s : u" off"_s;
    DebugTraceP(sLine, 1, 2);
}
