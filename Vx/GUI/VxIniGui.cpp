#include "Vx/GUI/VxIniGui.h"

#include "Vx/GUI/VxGui.h"
#include "Vx/GUI/VxProject.h"
#include "Vx/core/VxConsole.h"
#include "platform/ini/IniFile.h"
#include "platform/widgets/Controls.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextBlock>

#include <algorithm>

using namespace Qt::StringLiterals;

TIniFile* xIniGlobal = nullptr;

namespace {

const QString csHist = u"hist"_s;

enum : int
{
    wsNormal = 0,
    wsMinimized = 1,
    wsMaximized = 2,
};

int iWindowStateF(const QWidget* xForm)
{
    const Qt::WindowStates e = xForm->windowState();
    if (e.testFlag(Qt::WindowMinimized))
        return wsMinimized;
    if (e.testFlag(Qt::WindowMaximized) || e.testFlag(Qt::WindowFullScreen))
        return wsMaximized;
    return wsNormal;
}

bool fKeepsPlaceF(const TForm* xForm)
{
    return xForm->ePosition == TPosition::poDesigned || xForm->ePosition == TPosition::poDefault ||
           xForm->ePosition == TPosition::poDefaultSizeOnly;
}

bool fKeepsSizeF(const TForm* xForm)
{
    return xForm->eBorderStyle == TFormBorderStyle::bsSizeable ||
           xForm->eBorderStyle == TFormBorderStyle::bsSizeToolWin;
}

// The form's place is its frame's top-left corner, its size the client size: move() and
// resize() take exactly these, so a stored placement comes back to the pixel.
void FormSaveP(TIniFile& xIni, const QString& sSection, TForm* xForm)
{
    const int iState = iWindowStateF(xForm);
    xIni.WriteIntegerP(sSection, u"WindowState"_s, iState);
    xIni.WriteIntegerP(sSection, u"MonitorNum"_s, xScreenEx.iMonitorOfF(xForm));
    if (iState != wsNormal)
        return;
    if (fKeepsSizeF(xForm)) {
        xIni.WriteIntegerP(sSection, u"Height"_s, xForm->height());
        xIni.WriteIntegerP(sSection, u"Width"_s, xForm->width());
    }
    if (fKeepsPlaceF(xForm)) {
        xIni.WriteIntegerP(sSection, u"Top"_s, xForm->y());
        xIni.WriteIntegerP(sSection, u"Left"_s, xForm->x());
    }
}

void FormLoadP(const TIniFile& xIni, const QString& sSection, TForm* xForm)
{
    const int iMonitor = xIni.iReadIntegerF(sSection, u"MonitorNum"_s, 0);
    const auto ws = static_cast<unsigned char>(xIni.iReadIntegerF(sSection, u"WindowState"_s, wsNormal));
    // A stored minimised state is never restored (the window would start out of sight), and
    // a number that is no window state leaves the state as it is.
    if (ws == wsNormal)
        xForm->setWindowState(xForm->windowState() &
                              ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    else if (ws == wsMaximized)
        xForm->setWindowState((xForm->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    if (iWindowStateF(xForm) != wsNormal)
        return;

    int iLeft = xForm->x();
    int iTop = xForm->y();
    int w = xForm->width();
    int h = xForm->height();
    if (fKeepsPlaceF(xForm)) {
        iTop = xIni.iReadIntegerF(sSection, u"Top"_s, iTop);
        iLeft = xIni.iReadIntegerF(sSection, u"Left"_s, iLeft);
        if (xScreenEx.iMonitorAtF(QPoint(iLeft, iTop)) < 0) {
            const int iCount = xScreenEx.iMonitorCountF();
            const QRect Monitor = xScreenEx.MonitorRectF(std::min(iCount - 1, std::max(iMonitor, 0)));
            if (!Monitor.isNull()) {
                iTop = Monitor.top();
                iLeft = Monitor.left();
            }
        }
    }
    if (fKeepsSizeF(xForm)) {
        h = xIni.iReadIntegerF(sSection, u"Height"_s, h);
        w = xIni.iReadIntegerF(sSection, u"Width"_s, w);
    }
    xForm->move(iLeft, iTop);
    xForm->resize(w, h);
}

void FrameSaveP(TIniFile& xIni, const QString& sSection, const TFrame* xFrame)
{
    const TAlign eAlign = eAlignF(xFrame);
    xIni.WriteIntegerP(sSection, u"Align"_s, static_cast<int>(eAlign));
    if (eAlign == TAlign::alClient)
        return;
    xIni.WriteIntegerP(sSection, u"Left"_s, xFrame->x());
    xIni.WriteIntegerP(sSection, u"Top"_s, xFrame->y());
    xIni.WriteIntegerP(sSection, u"Width"_s, xFrame->width());
    xIni.WriteIntegerP(sSection, u"Height"_s, xFrame->height());
}

void FrameLoadP(const TIniFile& xIni, const QString& sSection, TFrame* xFrame)
{
    switch (eAlignF(xFrame)) {
    case TAlign::alTop:
    case TAlign::alBottom:
        xFrame->resize(xFrame->width(), xIni.iReadIntegerF(sSection, u"Height"_s, xFrame->height()));
        break;
    case TAlign::alLeft:
    case TAlign::alRight:
        xFrame->resize(xIni.iReadIntegerF(sSection, u"Width"_s, xFrame->width()), xFrame->height());
        break;
    default:
        return;
    }
    // The parent's alignment layout places its children at their own size: lay out again.
    if (QWidget* xParent = xFrame->parentWidget(); xParent != nullptr && xParent->layout() != nullptr) {
        xParent->layout()->invalidate();
        xParent->layout()->setGeometry(xParent->contentsRect());
    }
}

bool fMaskedF(const QLineEdit* xEdit)
{
    return xEdit->echoMode() != QLineEdit::Normal;
}

// A plain list box: a list widget that is not a check-list box.
QListWidget* xListBoxF(QObject* xObj)
{
    auto* xList = qobject_cast<QListWidget*>(xObj);
    return xList != nullptr && qobject_cast<TCheckListBox*>(xObj) == nullptr ? xList : nullptr;
}

QString sHistSectionF(const QObject* xList, const QString& sAddon)
{
    return xList->objectName() + u'.' + sAddon;
}

// A picker that shows a time and no date keeps its time; every other one its date.
bool fTimeKindF(const QDateTimeEdit* xPicker)
{
    const QDateTimeEdit::Sections e = xPicker->displayedSections();
    return (e & QDateTimeEdit::DateSections_Mask) == 0 && (e & QDateTimeEdit::TimeSections_Mask) != 0;
}

QStringList MemoLinesF(const QPlainTextEdit* xMemo)
{
    QStringList Lines;
    const QString sText = xMemo->toPlainText();
    if (!sText.isEmpty())
        Lines = sText.split(u'\n');
    return Lines;
}

QString sMemoSectionF(const QString& sKeyBase, const QObject* xMemo)
{
    return sKeyBase + u'_' + xMemo->objectName();
}

} // namespace

// =============================================================================================

TRegConfig::TRegConfig(QObject* AOwner, bool fUnique, const QString& sAddon) : sKeyBase(sNameKeyF(AOwner) + sAddon)
{
    Q_UNUSED(fUnique);
}

TRegConfig::~TRegConfig()
{
    SaveP();
}

void TRegConfig::AddP(QObject* tC, const QString& sAddon)
{
    xItems.append(TItem{sAddon, tC});
}

void TRegConfig::AddWithHistP(QWidget* tC)
{
    AddP(tC, csHist);
    VxLogP(u"Invalid config entry: "_s + sControlPathF(tC));
}

void TRegConfig::LoadP()
{
    PassP(false);
}

void TRegConfig::SaveP()
{
    PassP(true);
}

void TRegConfig::PassP(bool fSave)
{
    if (xItems.isEmpty())
        return;
    TIniFile* xIni = xIniGlobal;
    if (!fSave && xIni != nullptr) {
        // A file that did not load gives every store its defaults; say why, once per file.
        const QString sLoadError = xIni->sTakeLoadErrorF();
        if (!sLoadError.isEmpty()) {
            VxLogErrorP(u"Config load"_s);
            VxLogErrorP(sLoadError);
        }
    }
    // The entries may change the list (a change signal that registers more): walk a copy.
    const QList<TItem> Items = xItems;
    try {
        if (fSave && xIni != nullptr)
            xIni->BeginUpdateP();
        try {
            for (const TItem& x : Items) {
                if (fSave)
                    ConfigItemSaveP(x.xObj.data(), x.sAddon);
                else
                    ConfigItemLoadP(x.xObj.data(), x.sAddon);
            }
        } catch (...) {
            // What was written before the error still goes to the file.
            if (fSave && xIni != nullptr) {
                try {
                    xIni->EndUpdateP();
                } catch (...) {
                    // The first error is the one reported.
                }
            }
            throw;
        }
        if (fSave && xIni != nullptr)
            xIni->EndUpdateP();
    } catch (const std::exception& e) {
        VxLogErrorP(u"Config load"_s);
        VxLogErrorP(QString::fromUtf8(e.what()));
    } catch (...) {
        VxLogErrorP(u"Config load"_s);
    }
}

void TRegConfig::ConfigItemLoadP(QObject* xObj, const QString& sAddon)
{
    if (xObj == nullptr)
        return;
    if (xIniGlobal == nullptr)
        throw EOwnGeneral(u"No INI file to load from"_s);
    const TIniFile& xIni = *xIniGlobal;
    const QString sName = xObj->objectName();

    if (auto* xForm = qobject_cast<TForm*>(xObj)) {
        FormLoadP(xIni, sKeyBase, xForm);
    } else if (auto* xFrame = qobject_cast<TFrame*>(xObj)) {
        FrameLoadP(xIni, sKeyBase, xFrame);
    } else if (auto* xAction = qobject_cast<QAction*>(xObj)) {
        xAction->setChecked(xIni.fReadBoolF(sKeyBase, sName, xAction->isChecked()));
    } else if (auto* xEdit = qobject_cast<QLineEdit*>(xObj)) {
        if (fMaskedF(xEdit))
            xEdit->setText(sPwdDecodeF(xIni.sReadStringF(sKeyBase, sName, QString())));
        else
            xEdit->setText(xIni.sReadStringF(sKeyBase, sName, xEdit->text()));
    } else if (auto* xCheck = qobject_cast<QCheckBox*>(xObj)) {
        xCheck->setChecked(xIni.fReadBoolF(sKeyBase, sName, xCheck->isChecked()));
    } else if (QListWidget* xList = xListBoxF(xObj)) {
        if (sAddon.compare(csHist, Qt::CaseInsensitive) == 0) {
            xList->clear();
            xList->addItems(xIni.ReadSectionF(sHistSectionF(xList, sAddon)));
        }
        const int iIndex = xIni.iReadIntegerF(sKeyBase, sName, xList->currentRow());
        xList->setCurrentRow(std::min(xList->count() - 1, std::max(0, iIndex)));
    } else if (auto* xChecks = qobject_cast<TCheckListBox*>(xObj)) {
        for (int i = 0; i < xChecks->count(); ++i)
            xChecks->SetCheckedP(i, xIni.fReadBoolF(sKeyBase, xChecks->item(i)->text(), xChecks->fCheckedF(i)));
    } else if (auto* xPicker = qobject_cast<QDateTimeEdit*>(xObj)) {
        if (fTimeKindF(xPicker))
            xPicker->setTime(xIni.dReadTimeF(sKeyBase, sName, xPicker->time()));
        else
            xPicker->setDate(xIni.dReadDateF(sKeyBase, sName, xPicker->date()));
    } else if (auto* xMemo = qobject_cast<QPlainTextEdit*>(xObj)) {
        const QString sSection = sMemoSectionF(sKeyBase, xMemo);
        if (!xIni.fSectionExistsF(sSection))
            return;
        QStringList Lines;
        for (const QString& sEntry : xIni.ReadSectionValuesF(sSection))
            Lines.append(sEntry.mid(sEntry.indexOf(u'=') + 1));
        xMemo->setPlainText(Lines.join(u'\n'));
    } else if (auto* xPanel = qobject_cast<TPanel*>(xObj)) {
        if (sAddon == u"%"_s) {
            AlignSizePercentSetP(xPanel, xIni.iReadIntegerF(sKeyBase, sName, 50));
        } else if (xIni.fValueExistsF(sKeyBase, sName)) {
            // Only a stored rectangle: the rectangle reader fills missing parts with fixed
            // numbers, which would squash a panel whose key is missing to 200x0 at 0,0.
            TRect r = TRect::FromQRect(xPanel->geometry());
            RectFromTextP(xIni.sReadStringF(sKeyBase, sName, QString()), r);
            xPanel->setGeometry(r.ToQRect());
        }
    }
}

void TRegConfig::ConfigItemSaveP(QObject* xObj, const QString& sAddon)
{
    if (xObj == nullptr || xIniGlobal == nullptr)
        return;
    TIniFile& xIni = *xIniGlobal;
    const QString sName = xObj->objectName();

    if (auto* xForm = qobject_cast<TForm*>(xObj)) {
        FormSaveP(xIni, sKeyBase, xForm);
    } else if (auto* xFrame = qobject_cast<TFrame*>(xObj)) {
        FrameSaveP(xIni, sKeyBase, xFrame);
    } else if (auto* xAction = qobject_cast<QAction*>(xObj)) {
        xIni.WriteBoolP(sKeyBase, sName, xAction->isChecked());
    } else if (auto* xEdit = qobject_cast<QLineEdit*>(xObj)) {
        xIni.WriteStringP(sKeyBase, sName, fMaskedF(xEdit) ? sPwdEncodeF(xEdit->text()) : xEdit->text());
    } else if (auto* xCheck = qobject_cast<QCheckBox*>(xObj)) {
        xIni.WriteBoolP(sKeyBase, sName, xCheck->isChecked());
    } else if (QListWidget* xList = xListBoxF(xObj)) {
        xIni.WriteIntegerP(sKeyBase, sName, xList->currentRow());
        if (sAddon.compare(csHist, Qt::CaseInsensitive) == 0)
            for (int i = 0; i < xList->count(); ++i)
                xIni.WriteStringP(sHistSectionF(xList, sAddon), xList->item(i)->text(), QString());
    } else if (auto* xChecks = qobject_cast<TCheckListBox*>(xObj)) {
        for (int i = 0; i < xChecks->count(); ++i)
            xIni.WriteBoolP(sKeyBase, xChecks->item(i)->text(), xChecks->fCheckedF(i));
    } else if (auto* xPicker = qobject_cast<QDateTimeEdit*>(xObj)) {
        if (fTimeKindF(xPicker))
            xIni.WriteTimeP(sKeyBase, sName, xPicker->time());
        else
            xIni.WriteDateP(sKeyBase, sName, xPicker->date());
    } else if (auto* xMemo = qobject_cast<QPlainTextEdit*>(xObj)) {
        const QString sSection = sMemoSectionF(sKeyBase, xMemo);
        xIni.EraseSectionP(sSection);
        const QStringList Lines = MemoLinesF(xMemo);
        for (qsizetype i = 0; i < Lines.size(); ++i)
            xIni.WriteStringP(sSection, QString::number(i), Lines[i]);
    } else if (auto* xPanel = qobject_cast<TPanel*>(xObj)) {
        if (sAddon == u"%"_s)
            xIni.WriteIntegerP(sKeyBase, sName, iAlignSizePercentF(xPanel));
        else
            xIni.WriteStringP(sKeyBase, sName, sRectToTextF(TRect::FromQRect(xPanel->geometry())));
    } else {
        VxLogP(u"Unsupported config item: "_s + sAddon + u'/' + QString::fromLatin1(xObj->metaObject()->className()) +
               u'.');
    }
}
