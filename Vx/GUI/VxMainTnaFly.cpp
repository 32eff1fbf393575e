#include "Vx/GUI/VxMainTnaFly.h"

#include "Vx/GUI/VxFilenameGet.h"
#include "Vx/GUI/VxProject.h"
#include "Vx/GUI/VxRes.h"
#include "Vx/core/VxConsole.h"
#include "Vx/core/VxConsoleWin.h"
#include "platform/ini/IniFile.h"
#include "platform/widgets/Application.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSaveFile>
#include <QScreen>
#include <QSessionManager>
#include <QStringEncoder>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TImage::TImage(QWidget* xParent) : QLabel(xParent)
{
    resize(32, 32);
}

void TImage::SetPictureP(const QIcon& Picture)
{
    Picture_ = Picture;
    setPixmap(Picture.isNull() ? QPixmap() : Picture.pixmap(size()));
}

namespace {
QLabel* xLabelF(QWidget* xParent, const QString& sName, const QString& sCaption, int iLeft, int iTop)
{
    auto* lb = new QLabel(sCaption, xParent);
    lb->setObjectName(sName);
    lb->move(iLeft, iTop);
    lb->adjustSize();
    return lb;
}
} // namespace

TfmVxMainTnaFly::TfmVxMainTnaFly(TCreateKey, QWidget* xParent)
    : TForm(xParent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(u"fmVxMainTnaFly"_s);
    ePosition = TPosition::poScreenCenter;
    eBorderStyle = TFormBorderStyle::bsSizeable;
    setWindowTitle(u"fmVxMainTnaFly"_s);
    {
        QPalette Pal = palette();
        Pal.setColor(QPalette::Window, Qt::white);
        Pal.setColor(QPalette::WindowText, Qt::black);
        setPalette(Pal);
        setAutoFillBackground(true);
    }

    tmInit = new QTimer(this);
    tmInit->setObjectName(u"tmInit"_s);
    tmInit->setInterval(10);
    connect(tmInit, &QTimer::timeout, this, [this] { tmInitTimer(); });
    tmMini = new QTimer(this);
    tmMini->setObjectName(u"tmMini"_s);
    tmMini->setInterval(6000);
    connect(tmMini, &QTimer::timeout, this, &TfmVxMainTnaFly::tmMiniTimer);

    pnlBtm = new TPanel(this);
    pnlBtm->setObjectName(u"pnlBtm"_s);
    pnlBtm->SetBevelP(TPanel::TBevel::bvNone);
    pnlBtm->resize(419, 22);
    edStat = new QLineEdit(pnlBtm);
    edStat->setObjectName(u"edStat"_s);
    edStat->setFrame(false);
    edStat->setReadOnly(true);
    SetAlignP(edStat, TAlign::alClient);

    tmBlink = new TTimer(this);
    tmBlink->setObjectName(u"tmBlink"_s);
    tmBlink->setInterval(800);
    connect(tmBlink, &QTimer::timeout, this, &TfmVxMainTnaFly::tmBlinkTimer);

    pc = new QTabWidget(this);
    pc->setObjectName(u"pc"_s);
    tshMain = new QWidget();
    tshMain->setObjectName(u"tshMain"_s);
    tshLog = new QWidget();
    tshLog->setObjectName(u"tshLog"_s);
    tshOptions = new QWidget();
    tshOptions->setObjectName(u"tshOptions"_s);
    pc->addTab(tshMain, QString());
    pc->addTab(tshLog, u"Log"_s);
    pc->addTab(tshOptions, u"Optionen"_s);

    imgTnaOk = new TImage(tshOptions);
    imgTnaOk->setObjectName(u"imgTnaOk"_s);
    imgTnaOk->hide();

    lbxLog = new QListWidget(tshLog);
    lbxLog->setObjectName(u"lbxLog"_s);
    lbxLog->setUniformItemSizes(true);
    lbxLog->setSelectionMode(QAbstractItemView::ExtendedSelection);
    SetAlignP(lbxLog, TAlign::alClient);
    ppmLog = new QMenu(this);
    ppmLog->setObjectName(u"ppmLog"_s);

    // The actions hand their errors to the application's report themselves: an exception that
    // unwinds through the action's signal code would skip that code's clean-up.
    al = new TActionList(this, TfmVxRes::F()->iml16);
    al->setObjectName(u"al"_s);
    acLogClear = al->xActionF(
        u"acLogClear"_s, u"Log leeren"_s, [this] { GuardedP([this] { acLogClearExecute(); }); }, VxImg::iImgLogClear);
    acLogCopy = al->xActionF(
        u"acLogCopy"_s, u"Einträge kopieren"_s, [this] { GuardedP([this] { acLogCopyExecute(); }); }, VxImg::iImgCopy);
    acLogSaveToFile = al->xActionF(
        u"acLogSaveToFile"_s, u"In Datei speichern..."_s, [this] { GuardedP([this] { acLogSaveToFileExecute(); }); },
        VxImg::iImgSaveToFile);

    cbxMinimize = new QCheckBox(u"Beim Start minimieren"_s, tshOptions);
    cbxMinimize->setObjectName(u"cbxMinimize"_s);
    cbxMinimize->setGeometry(2, 2, 255, 17);
    cbxMinimize->adjustSize();

    imgTnaError = new TImage(tshOptions);
    imgTnaError->setObjectName(u"imgTnaError"_s);
    imgTnaError->hide();
    imgTnaError->SetPictureP(TfmVxRes::xIconTnaErrorF());

    acShow = al->xActionF(
        u"acShow"_s, u"Anzeigen"_s, [this] { GuardedP([this] { acShowExecute(); }); }, VxImg::iImgShow);
    acExit = al->xActionF(
        u"acExit"_s, u"Beenden"_s, [this] { GuardedP([this] { acExitExecute(); }); }, VxImg::iImgExit);
    ppmMain = new QMenu(this);
    ppmMain->setObjectName(u"ppmMain"_s);
    ppmMain->addAction(acShow);
    ppmMain->addAction(acExit);

    // The version panel sits at the bottom of the options page, 6 pixels from the page's
    // left, right and bottom edge.
    auto* xVersionHost = new QWidget(tshOptions);
    xVersionHost->setObjectName(u"pnlVersionHost"_s);
    xVersionHost->resize(419, 60);
    auto* xVersionLayout = new QVBoxLayout(xVersionHost);
    xVersionLayout->setContentsMargins(6, 0, 6, 6);
    pnlVersion = new TPanel(xVersionHost);
    pnlVersion->setObjectName(u"pnlVersion"_s);
    pnlVersion->SetBevelP(TPanel::TBevel::bvLowered);
    pnlVersion->setFixedHeight(54);
    xVersionLayout->addWidget(pnlVersion);
    SetAlignP(xVersionHost, TAlign::alBottom);
    lbProgName = xLabelF(pnlVersion, u"lbProgName"_s, u"#"_s, 8, 5);
    {
        QFont Font = lbProgName->font();
        Font.setBold(true);
        lbProgName->setFont(Font);
    }
    lbVersionT = xLabelF(pnlVersion, u"lbVersionT"_s, u"Version:"_s, 8, 20);
    lbVersion = xLabelF(pnlVersion, u"lbVersion"_s, QString(), lbVersionT->x() + lbVersionT->width() + 6, 20);
    lbCompany = xLabelF(pnlVersion, u"lbCompany"_s, u"Velmora"_s, 8, 35);

    tmTrayCheck = new QTimer(this);
    tmTrayCheck->setObjectName(u"tmTrayCheck"_s);
    tmTrayCheck->setInterval(1000);
    connect(tmTrayCheck, &QTimer::timeout, this, &TfmVxMainTnaFly::TrayCheckP);

    T_NID = new QSystemTrayIcon(this);
    T_NID->setObjectName(u"T_NID"_s);
    T_NID->setContextMenu(ppmMain);
    connect(T_NID, &QSystemTrayIcon::activated, this, &TfmVxMainTnaFly::WMTrayIcon);

    SetAlignP(pnlBtm, TAlign::alBottom);
    SetAlignP(pc, TAlign::alClient);
    setMinimumSize(368, 329);
    resize(419, 357);

    tmInit->start();
}

TfmVxMainTnaFly::~TfmVxMainTnaFly()
{
    if (!fDestroyed_) {
        try {
            TfmVxMainTnaFly::FormDestroy();
        } catch (const std::exception& E) {
            VxLogErrorP(TApplication::sExceptionMessageF(E));
        }
    }
    if (TApplication* xApp = TApplication::xAppF())
        xApp->ClearExceptionHandlerP(this);
    delete fmFly.data();
}

void TfmVxMainTnaFly::AfterConstructionP()
{
    FormCreate();
}

void TfmVxMainTnaFly::DestroyP()
{
    if (!fDestroyed_)
        FormDestroy();
    delete this;
}

// ---------------------------------------------------------------------------------------------
// Creation and end

void TfmVxMainTnaFly::FormCreate()
{
    pc->setCurrentIndex(0);
    InitP();

    AssertAssignedP(imgTnaOk->Picture().isNull() ? nullptr : imgTnaOk, u"tna icons not set"_s);
    T_NID->setIcon(imgTnaOk->Picture());
    T_NID->setToolTip(QString());
    fTrayKnown_ = fTrayAvailableF();
    T_NID->show();
    tmTrayCheck->start();

    if (TApplication* xApp = TApplication::xAppF()) {
        xApp->SetExceptionHandlerP(this,
                                   [this](QObject* Sender, const std::exception& E) { AppExceptionP(Sender, E); });
        connect(xApp, &TApplication::TerminateRequested, this, &TfmVxMainTnaFly::OrderlyEndP);
    }
    if (auto* xGuiApp = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Log-off asks first: the option is saved, and the session's end then takes the
        // orderly road of the application object.
        connect(xGuiApp, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager&) { GuardedP([this] { IniSaveP(); }); });
        // Any other end of the event loop still takes the window's end.
        connect(xGuiApp, &QCoreApplication::aboutToQuit, this, [this] {
            fWmQuit = true;
            if (!fDestroyed_)
                GuardedP([this] { FormDestroy(); });
        });
    }

    xIni = new TIniFile(sDataDir + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + u".ini"_s);
    IniLoadP();
    TNATipP(QGuiApplication::applicationDisplayName());

    if (fFlyAble && xFlyClass)
        fmFly = xFlyClass();

    lbVersion->setText(sVersionF());
    lbVersion->adjustSize();

    if (const QScreen* xScreen = QGuiApplication::primaryScreen()) {
        const QRect xWork = xScreen->availableGeometry();
        move(xWork.center() - rect().center());
    }
}

void TfmVxMainTnaFly::FormDestroy()
{
    if (fDestroyed_)
        return;
    fDestroyed_ = true;
    tmInit->stop();
    tmMini->stop();
    tmBlink->stop();
    tmTrayCheck->stop();
    T_NID->hide();
    try {
        IniSaveP();
    } catch (const std::exception& E) {
        // The end goes on: the icon is gone and the descendant still has its part to do.
        VxLogErrorP(u"Settings save: "_s + TApplication::sExceptionMessageF(E));
    }
    if (!fIniIsGlobalUsed) {
        delete xIni;
        xIni = nullptr;
    }
}

void TfmVxMainTnaFly::InitP()
{
    fLogTimestamp = true;
    iMinimizeAfterMs = 0;
    sDataDir = sDataDirF();
    fFlyAble = true;
    xDtBlinkDuration = std::chrono::minutes(1);
    setWindowTitle(u"tessaro"_s);
    pc->setTabText(pc->indexOf(tshMain), u"tessaro"_s);
    lbProgName->setText(u"tessaro"_s);
    lbProgName->adjustSize();
}

void TfmVxMainTnaFly::IniLoadP()
{
    sSect = u"General"_s;
    if (xIni == nullptr)
        return;
    // A file that did not load leaves every option at its design state; say why, once.
    const QString sLoadError = xIni->sTakeLoadErrorF();
    if (!sLoadError.isEmpty()) {
        VxLogErrorP(u"Config load"_s);
        VxLogErrorP(sLoadError);
    }
    cbxMinimize->setChecked(xIni->fReadBoolF(sSect, u"Minimize"_s, cbxMinimize->isChecked()));
}

void TfmVxMainTnaFly::IniSaveP()
{
    sSect = u"General"_s;
    if (xIni == nullptr)
        return;
    xIni->WriteBoolP(sSect, u"Minimize"_s, cbxMinimize->isChecked());
}

// ---------------------------------------------------------------------------------------------
// Tray icon

void TfmVxMainTnaFly::TNAStateP(TTNAState eState)
{
    eTNAState_ = eState;
    if (eState == TTNAState::tsBlink) {
        if (!tmBlink->isActive())
            tmBlink->start();
    } else {
        tmBlink->stop();
    }
    const bool fOk = eState == TTNAState::tsOk || (eState == TTNAState::tsBlink && tmBlink->Tag == 0);
    // Readings blink the icon while it blinks already: setting the same picture again would
    // repaint it for nothing, at the X server and in the tray, while a reading's keys are
    // still on their way to the focused window.
    const QIcon& xPicture = fOk ? imgTnaOk->Picture() : imgTnaError->Picture();
    if (T_NID->icon().cacheKey() != xPicture.cacheKey())
        T_NID->setIcon(xPicture);
}

void TfmVxMainTnaFly::BlinkP()
{
    xBlinkStart = xNowF();
    TNAStateP(TTNAState::tsBlink);
}

void TfmVxMainTnaFly::tmBlinkTimer()
{
    tmBlink->Tag = tmBlink->Tag == 0 ? 1 : 0;
    if (xNowF() <= xBlinkStart.addMSecs(xDtBlinkDuration.count())) {
        TNAStateP(TTNAState::tsBlink);
    } else {
        tmBlink->Tag = 0;
        TNAStateP(TTNAState::tsOk);
    }
}

void TfmVxMainTnaFly::TNATipP(const QString& sTip)
{
    T_NID->setToolTip(sTip.left(ciTipMax));
}

void TfmVxMainTnaFly::WMTrayIcon(QSystemTrayIcon::ActivationReason eReason)
{
    // The right button opens ppmMain, the icon's context menu; double clicks, the middle
    // button and the rest do nothing beyond the left click they contain.
    if (eReason == QSystemTrayIcon::Trigger)
        RestoreP();
}

bool TfmVxMainTnaFly::fTrayAvailableF() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QDateTime TfmVxMainTnaFly::xNowF() const
{
    return QDateTime::currentDateTime();
}

void TfmVxMainTnaFly::TrayCheckP()
{
    const bool fNow = fTrayAvailableF();
    if (fNow == fTrayKnown_)
        return;
    fTrayKnown_ = fNow;
    if (fNow) {
        // A tray appeared: show the icon there, and a window that waits minimised for want of
        // a tray goes into it.
        T_NID->hide();
        T_NID->show();
        if (isMinimized() && isVisible()) {
            hide();
            fInTray_ = true;
        }
    } else if (fInTray_) {
        // The tray went away with the window in it: back to the taskbar, minimised.
        fInTray_ = false;
        showMinimized();
    }
}

// ---------------------------------------------------------------------------------------------
// Showing, minimising, closing

void TfmVxMainTnaFly::HideToTrayP()
{
    if (fTrayAvailableF()) {
        fTrayKnown_ = true;
        fInTray_ = true;
        hide();
    } else {
        // No tray to come back from: the window stays reachable through the taskbar.
        fInTray_ = false;
        if (!isMinimized())
            showMinimized();
    }
}

void TfmVxMainTnaFly::MinimizeAppP()
{
    AppMinimizeP(this);
}

void TfmVxMainTnaFly::AppMinimizeP(QObject* Sender)
{
    (void)Sender;
    fWasMinimized = true;
    tmMini->stop();
    fMinimizing_ = true;
    HideToTrayP();
    fMinimizing_ = false;
    TNAStateP(TTNAState::tsOk);
}

void TfmVxMainTnaFly::StartupDoneP()
{
    if (!cbxMinimize->isChecked() || fWasMinimized)
        return;
    if (iMinimizeAfterMs == 0) {
        tmMiniTimer();
    } else {
        tmMini->setInterval(iMinimizeAfterMs);
        tmMini->start();
    }
}

void TfmVxMainTnaFly::RestoreP()
{
    fInTray_ = false;
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void TfmVxMainTnaFly::FormShow()
{
    TNAStateP(TTNAState::tsOk);
}

void TfmVxMainTnaFly::FormCloseQuery(bool& CanClose)
{
    tmMini->stop();
    CanClose = fWmQuit;
    if (!CanClose)
        MinimizeAppP();
}

void TfmVxMainTnaFly::ClickAll()
{
    tmMini->stop();
}

void TfmVxMainTnaFly::tshMainMouseDown()
{
    ClickAll();
}

void TfmVxMainTnaFly::tmInitTimer()
{
    tmInit->stop();
    StartupDoneP();
}

void TfmVxMainTnaFly::tmMiniTimer()
{
    tmMini->stop();
    MinimizeAppP();
}

void TfmVxMainTnaFly::acShowExecute()
{
    RestoreP();
}

void TfmVxMainTnaFly::acExitExecute()
{
    fWmQuit = true;
    close();
}

void TfmVxMainTnaFly::OrderlyEndP()
{
    acExitExecute();
}

void TfmVxMainTnaFly::GuardedP(const std::function<void()>& Proc)
{
    try {
        Proc();
    } catch (const std::exception& E) {
        if (TApplication* xApp = TApplication::xAppF())
            xApp->HandleExceptionP(this, E);
        else if (dynamic_cast<const EAbort*>(&E) == nullptr)
            VxLogErrorP(TApplication::sExceptionMessageF(E));
    }
}

void TfmVxMainTnaFly::showEvent(QShowEvent* xEvent)
{
    TForm::showEvent(xEvent);
    fInTray_ = false;
    FormShow();
}

void TfmVxMainTnaFly::closeEvent(QCloseEvent* xEvent)
{
    bool CanClose = true;
    FormCloseQuery(CanClose);
    // A session manager that saves the session before it ends asks to close every window;
    // the window must not hold the log-off up.
    if (!CanClose && qApp->isSavingSession())
        CanClose = true;
    if (!CanClose) {
        xEvent->ignore();
        return;
    }
    xEvent->accept();
    fWmQuit = true;
    // The program ends even when a part of the window's end fails.
    if (!fDestroyed_)
        GuardedP([this] { FormDestroy(); });
    if (TApplication* xApp = TApplication::xAppF())
        xApp->TerminateP();
}

void TfmVxMainTnaFly::changeEvent(QEvent* xEvent)
{
    TForm::changeEvent(xEvent);
    if (xEvent->type() != QEvent::WindowStateChange || fMinimizing_ || fDestroyed_)
        return;
    if (isMinimized()) {
        // Minimised by the window manager (a key, the task bar): the same road as ours.
        AppMinimizeP(this);
    } else if (isVisible()) {
        FormShow();
    }
}

void TfmVxMainTnaFly::mousePressEvent(QMouseEvent* xEvent)
{
    ClickAll();
    TForm::mousePressEvent(xEvent);
}

// ---------------------------------------------------------------------------------------------
// Log

void TfmVxMainTnaFly::LogP(const QString& sIn)
{
    while (lbxLog->count() > ciLogMax - 1)
        delete lbxLog->takeItem(lbxLog->count() - 1);
    const QString sPrefix = fLogTimestamp ? sTimeStampF() + u' ' : QString();
    lbxLog->insertItem(0, sPrefix + sIn);
}

void TfmVxMainTnaFly::acLogClearExecute()
{
    lbxLog->clear();
}

void TfmVxMainTnaFly::acLogCopyExecute()
{
    QString sText;
    for (int i = 0; i < lbxLog->count(); ++i)
        sText += lbxLog->item(i)->text() + u'\n';
    QGuiApplication::clipboard()->setText(sText);
}

void TfmVxMainTnaFly::acLogSaveToFileExecute()
{
    const QString sFile = sFileSaveNameF(QString());
    QStringEncoder xEncoder(QStringConverter::System);
    QByteArray Bytes;
    for (int i = 0; i < lbxLog->count(); ++i) {
        Bytes += xEncoder.encode(lbxLog->item(i)->text());
        Bytes += '\n';
    }
    // A new file beside the old one, renamed over it: a failed write leaves the old file.
    QSaveFile xFile(sFile);
    if (!xFile.open(QIODevice::WriteOnly) || xFile.write(Bytes) != Bytes.size() || !xFile.commit())
        throw EOwnGeneral(u"Log not saved to %1: %2"_s.arg(sFile, xFile.errorString()));
}

// ---------------------------------------------------------------------------------------------
// Errors

void TfmVxMainTnaFly::AppExceptionP(QObject* Sender, const std::exception& E)
{
    (void)Sender;
    while (QApplication::overrideCursor() != nullptr)
        QApplication::restoreOverrideCursor();
    const QString sMsg = TApplication::sExceptionMessageF(E);
    if (isVisible() && !isMinimized() && !fDestroyed_) {
        QMessageBox::critical(this, QGuiApplication::applicationDisplayName(), sMsg);
    } else {
        pc->setCurrentWidget(tshLog);
    }
    LogP(u"Error: "_s + sMsg);
    tmBlink->stop();
    TNAStateP(TTNAState::tsError);
}
