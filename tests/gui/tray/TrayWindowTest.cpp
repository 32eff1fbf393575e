// The tray window without a display: the icon state machine and the blink on a controlled
// clock and on short real intervals, close-to-tray against "Beenden", the desktop without a
// tray, the bounded log, the exception report with the window open and in the tray, the
// tooltip and the option "Beim Start minimieren". (The orderly end on signals is shown by the
// tray's X11 tests with a program of its own.)

#include "Vx/GUI/VxFilenameGet.h"
#include "Vx/GUI/VxMainTnaFly.h"
#include "Vx/GUI/VxRes.h"
#include "Vx/core/VxConsole.h"
#include "Vx/core/VxConsoleWin.h"
#include "platform/ini/IniFile.h"
#include "platform/widgets/Application.h"
#include "tests/support/TestGlue.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using TestSupport::fWaitForF;

namespace {

// A tray window as a program derives it: its own normal icon, a tray the test switches on and
// off, and a clock the test moves.
class TfmTrayTest : public TfmVxMainTnaFly
{
    Q_OBJECT

public:
    explicit TfmTrayTest(TCreateKey Key, bool fWithIcon = true, bool fMinimizeDesign = false) : TfmVxMainTnaFly(Key)
    {
        if (fWithIcon)
            imgTnaOk->SetPictureP(TfmVxRes::xIconTnaOkF());
        cbxMinimize->setChecked(fMinimizeDesign);
    }

    using TfmVxMainTnaFly::AppExceptionP;
    using TfmVxMainTnaFly::AppMinimizeP;
    using TfmVxMainTnaFly::fFlyAble;
    using TfmVxMainTnaFly::fLogTimestamp;
    using TfmVxMainTnaFly::fmFly;
    using TfmVxMainTnaFly::iMinimizeAfterMs;
    using TfmVxMainTnaFly::IniSaveP;
    using TfmVxMainTnaFly::tmBlinkTimer;
    using TfmVxMainTnaFly::TNATipP;
    using TfmVxMainTnaFly::WMTrayIcon;
    using TfmVxMainTnaFly::xDtBlinkDuration;
    using TfmVxMainTnaFly::xFlyClass;
    using TfmVxMainTnaFly::xIni;

    static inline bool fTray = true;
    static inline bool fRealClock = false;
    static inline QDateTime xClock = QDateTime(QDate(2026, 12, 16), QTime(14, 0));
    // What InitP shall leave different from the base (a descendant's InitP).
    static inline std::function<void(TfmTrayTest&)> OnInit;

    bool fImageOkF() const { return xTrayIconF()->icon().cacheKey() == imgTnaOk->Picture().cacheKey(); }
    bool fImageErrorF() const { return xTrayIconF()->icon().cacheKey() == imgTnaError->Picture().cacheKey(); }

protected:
    void InitP() override
    {
        TfmVxMainTnaFly::InitP();
        if (OnInit)
            OnInit(*this);
    }
    bool fTrayAvailableF() const override { return fTray; }
    QDateTime xNowF() const override { return fRealClock ? QDateTime::currentDateTime() : xClock; }
};

struct TFormDeleter
{
    void operator()(TfmVxMainTnaFly* x) const { x->DestroyP(); }
};
using TFormPtr = std::unique_ptr<TfmTrayTest, TFormDeleter>;

QString sIniPathF()
{
    // The program's file name without its extension (".exe" on Windows), then ".ini".
    return TestGlue::sDataDirF() + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + u".ini"_s;
}

class TrayWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QFile::remove(sIniPathF());
        TfmTrayTest::fTray = true;
        TfmTrayTest::fRealClock = false;
        TfmTrayTest::OnInit = nullptr;
        TestGlue::ClearLogP();
    }
    void TearDown() override { TfmTrayTest::OnInit = nullptr; }

    static TFormPtr CreateP(bool fMinimizeDesign = false)
    {
        return TFormPtr(TfmVxMainTnaFly::xCreateF<TfmTrayTest>(true, fMinimizeDesign));
    }

    static void WriteIniP(const QString& sText)
    {
        QFile f(sIniPathF());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(sText.toUtf8());
    }

    // The file's text with "\n" for the line end; every line must end as the system's text files
    // do (TestSupport::SystemLinesF: CRLF on Windows).
    static QString sIniTextF()
    {
        QFile f(sIniPathF());
        const QByteArray Data = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        QByteArray Text = Data;
        Text.replace(TestSupport::SystemLinesF("\n"), "\n");
        EXPECT_EQ(TestSupport::SystemLinesF(Text), Data) << "line ends other than the system's";
        return QString::fromUtf8(Text);
    }

    static QStringList LogItemsF(const TfmTrayTest& fm)
    {
        QStringList L;
        for (int i = 0; i < fm.lbxLog->count(); ++i)
            L.append(fm.lbxLog->item(i)->text());
        return L;
    }
};

// Closes every message box that comes up while it lives and keeps its text; a box the test
// did not expect would otherwise hold the test in its event loop.
class TMessageBoxWatch
{
public:
    TMessageBoxWatch()
    {
        xTimer_.setInterval(5);
        QObject::connect(&xTimer_, &QTimer::timeout, &xTimer_, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* xBox = qobject_cast<QMessageBox*>(w); xBox != nullptr && xBox->isVisible()) {
                    Texts.append(xBox->text());
                    xBox->done(QMessageBox::Ok);
                }
            }
        });
        xTimer_.start();
    }
    QStringList Texts;

private:
    QTimer xTimer_;
};

} // namespace

TEST_F(TrayWindow, DesignCaptionsAndStart)
{
    auto fm = CreateP();
    EXPECT_EQ(fm->windowTitle(), u"tessaro"_s);
    ASSERT_EQ(fm->pc->count(), 3);
    EXPECT_EQ(fm->pc->tabText(0), u"tessaro"_s);
    EXPECT_EQ(fm->pc->tabText(1), u"Log"_s);
    EXPECT_EQ(fm->pc->tabText(2), u"Optionen"_s);
    EXPECT_EQ(fm->pc->currentWidget(), fm->tshMain);
    EXPECT_EQ(fm->cbxMinimize->text(), u"Beim Start minimieren"_s);
    EXPECT_EQ(fm->acLogClear->text(), u"Log leeren"_s);
    EXPECT_EQ(fm->acLogCopy->text(), u"Einträge kopieren"_s);
    EXPECT_EQ(fm->acLogSaveToFile->text(), u"In Datei speichern..."_s);
    QStringList TrayMenu;
    for (const QAction* a : fm->ppmMain->actions())
        TrayMenu.append(a->text());
    EXPECT_EQ(TrayMenu, (QStringList{u"Anzeigen"_s, u"Beenden"_s}));
    EXPECT_EQ(fm->xTrayIconF()->contextMenu(), fm->ppmMain);
    EXPECT_EQ(fm->lbProgName->text(), u"tessaro"_s);
    EXPECT_EQ(fm->lbVersionT->text(), u"Version:"_s);
    EXPECT_EQ(fm->lbVersion->text(), sVersionF());
    EXPECT_TRUE(fm->lbVersion->text().startsWith(u'V'));
    EXPECT_EQ(fm->minimumSize(), QSize(368, 329));
    EXPECT_EQ(fm->size(), QSize(419, 357));
    EXPECT_TRUE(fm->edStat->isReadOnly());
    EXPECT_EQ(fm->pnlBtm->height(), 22);
    EXPECT_EQ(fm->pnlVersion->height(), 54);
    EXPECT_FALSE(fm->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(fm->windowFlags() & Qt::WindowMaximizeButtonHint);
    // Creation added the icon with the normal image and the application title as tooltip.
    EXPECT_TRUE(fm->xTrayIconF()->isVisible());
    EXPECT_TRUE(fm->fImageOkF());
    EXPECT_EQ(fm->xTrayIconF()->toolTip(), u"tessaro"_s);
    EXPECT_EQ(fm->tmBlink->interval(), 800);
    EXPECT_EQ(fm->xDtBlinkDuration, std::chrono::milliseconds(60000));
    EXPECT_TRUE(fm->fLogTimestamp);
    EXPECT_FALSE(fm->imgTnaOk->isVisibleTo(fm.get()));
    EXPECT_FALSE(fm->imgTnaError->isVisibleTo(fm.get()));
    // The two pictures are told apart.
    EXPECT_NE(fm->imgTnaOk->Picture().cacheKey(), fm->imgTnaError->Picture().cacheKey());
    EXPECT_FALSE(fm->imgTnaError->Picture().isNull());
}

TEST_F(TrayWindow, MissingNormalIconStopsCreation)
{
    try {
        TfmVxMainTnaFly::xCreateF<TfmTrayTest>(false);
        FAIL() << "no exception";
    } catch (const EOwnUnexpected& E) {
        EXPECT_TRUE(E.Message().endsWith(u"Object unassigned. (tna icons not set)"_s)) << E.Message().toStdString();
    }
}

TEST_F(TrayWindow, IconStateMachine)
{
    // Each step starts from the state the previous one left.
    enum class TOp
    {
        Blink,
        Error,
        Show,
        Minimize,
        Ok,
    };
    struct TStep
    {
        TOp eOp;
        TTNAState eState;
        bool fTimer;
        bool fErrorImage;
    };
    const TStep aSteps[] = {
        {TOp::Blink, TTNAState::tsBlink, true, false}, // phase 0 shows the normal image
        {TOp::Error, TTNAState::tsError, false, true}, // an exception stops the blink
        {TOp::Show, TTNAState::tsOk, false, false},    // showing the window clears the error
        {TOp::Error, TTNAState::tsError, false, true},
        {TOp::Minimize, TTNAState::tsOk, false, false}, // going to the tray clears it too
        {TOp::Error, TTNAState::tsError, false, true},
        {TOp::Blink, TTNAState::tsBlink, true, false}, // a blink in tsError blinks
        {TOp::Ok, TTNAState::tsOk, false, false},
    };
    auto fm = CreateP();
    TMessageBoxWatch Boxes;
    const EOwnGeneral E(u"boom"_s);
    int i = 0;
    for (const TStep& s : aSteps) {
        switch (s.eOp) {
        case TOp::Blink:
            fm->BlinkP();
            break;
        case TOp::Error:
            fm->AppExceptionP(nullptr, E);
            break;
        case TOp::Show:
            fm->show();
            break;
        case TOp::Minimize:
            fm->AppMinimizeP(fm.get());
            break;
        case TOp::Ok:
            fm->TNAStateP(TTNAState::tsOk);
            break;
        }
        EXPECT_EQ(fm->eTNAStateF(), s.eState) << "step " << i;
        EXPECT_EQ(fm->tmBlink->isActive(), s.fTimer) << "step " << i;
        EXPECT_EQ(fm->fImageErrorF(), s.fErrorImage) << "step " << i;
        EXPECT_EQ(fm->fImageOkF(), !s.fErrorImage) << "step " << i;
        ++i;
    }
}

TEST_F(TrayWindow, BlinkOnControlledClock)
{
    auto fm = CreateP();
    // The program's values: 200 ms ticks, 2 s blink.
    fm->xDtBlinkDuration = std::chrono::seconds(2);
    fm->tmBlink->setInterval(200);
    const QDateTime t0 = TfmTrayTest::xClock;
    fm->BlinkP();
    ASSERT_TRUE(fm->fImageOkF());
    // Every tick flips the image while the blink lasts; ten ticks are 2 s.
    for (int iTick = 1; iTick <= 10; ++iTick) {
        TfmTrayTest::xClock = t0.addMSecs(200 * iTick);
        fm->tmBlinkTimer();
        EXPECT_EQ(fm->eTNAStateF(), TTNAState::tsBlink) << iTick;
        EXPECT_EQ(fm->fImageErrorF(), iTick % 2 == 1) << iTick;
        EXPECT_EQ(fm->tmBlink->Tag, iTick % 2) << iTick;
    }
    // Tick 11 is past the end: it would show the error image, but the blink ends on the
    // normal one and stops the timer.
    TfmTrayTest::xClock = t0.addMSecs(2200);
    fm->tmBlinkTimer();
    EXPECT_EQ(fm->eTNAStateF(), TTNAState::tsOk);
    EXPECT_TRUE(fm->fImageOkF());
    EXPECT_FALSE(fm->tmBlink->isActive());
    EXPECT_EQ(fm->tmBlink->Tag, 0);

    // A new BlinkP during a blink moves the start: the blink lasts 2 s from the new start and
    // the phase goes on where it was.
    TfmTrayTest::xClock = t0.addSecs(10);
    fm->BlinkP();
    TfmTrayTest::xClock = t0.addMSecs(10200);
    fm->tmBlinkTimer(); // phase 1: error image
    ASSERT_TRUE(fm->fImageErrorF());
    TfmTrayTest::xClock = t0.addMSecs(11500);
    fm->BlinkP(); // the phase stays 1
    EXPECT_EQ(fm->tmBlink->Tag, 1);
    EXPECT_TRUE(fm->fImageErrorF());
    TfmTrayTest::xClock = t0.addMSecs(13400); // beyond the first blink's end, within the second's
    fm->tmBlinkTimer();
    EXPECT_EQ(fm->eTNAStateF(), TTNAState::tsBlink);
    EXPECT_TRUE(fm->fImageOkF());
    TfmTrayTest::xClock = t0.addMSecs(13600);
    fm->tmBlinkTimer();
    EXPECT_EQ(fm->eTNAStateF(), TTNAState::tsOk);
    EXPECT_TRUE(fm->fImageOkF());
}

TEST_F(TrayWindow, BlinkEndsOnShortRealIntervals)
{
    TfmTrayTest::fRealClock = true;
    auto fm = CreateP();
    // Real ticks of 5 ms; the blink lasts until the test has seen the error picture (a short
    // blink could end unseen on a slow machine), then ends at the next tick.
    fm->tmBlink->setInterval(5);
    fm->xDtBlinkDuration = std::chrono::hours(1);
    fm->BlinkP();
    EXPECT_TRUE(fWaitForF([&] { return fm->fImageErrorF(); })) << "the real timer blinks the icon";
    fm->xDtBlinkDuration = std::chrono::milliseconds(0);
    ASSERT_TRUE(fWaitForF([&] { return fm->eTNAStateF() == TTNAState::tsOk; }));
    EXPECT_TRUE(fm->fImageOkF());
    EXPECT_FALSE(fm->tmBlink->isActive());
}

TEST_F(TrayWindow, CloseGoesToTrayAndBeendenEnds)
{
    auto fm = CreateP();
    fm->show();
    ASSERT_TRUE(fWaitForF([&] { return fm->isVisible(); }));
    fm->close();
    // Closed by the close button: still running, only the icon is left.
    EXPECT_TRUE(fm->isHidden());
    EXPECT_TRUE(fm->fInTrayF());
    EXPECT_FALSE(fm->fWmQuitF());
    EXPECT_TRUE(fm->xTrayIconF()->isVisible());
    EXPECT_TRUE(sIniTextF().isEmpty()) << "the close button writes nothing of its own";

    // A left click on the icon brings the window back; a double click or the context click
    // alone does not.
    fm->WMTrayIcon(QSystemTrayIcon::DoubleClick);
    fm->WMTrayIcon(QSystemTrayIcon::Context);
    fm->WMTrayIcon(QSystemTrayIcon::MiddleClick);
    EXPECT_TRUE(fm->isHidden());
    fm->WMTrayIcon(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(fm->isVisible());
    EXPECT_FALSE(fm->fInTrayF());

    fm->close();
    EXPECT_TRUE(fm->fInTrayF());
    fm->acShow->trigger();
    EXPECT_TRUE(fm->isVisible());

    // "Beenden": the close is allowed, the icon goes, the option is written.
    fm->cbxMinimize->setChecked(true);
    fm->acExit->trigger();
    EXPECT_TRUE(fm->fWmQuitF());
    EXPECT_TRUE(fm->isHidden());
    EXPECT_FALSE(fm->xTrayIconF()->isVisible());
    EXPECT_TRUE(sIniTextF().contains(u"[General]\nMinimize=1"_s)) << sIniTextF().toStdString();
}

TEST_F(TrayWindow, WithoutTrayTheWindowMinimisesNormally)
{
    TfmTrayTest::fTray = false;
    auto fm = CreateP();
    fm->show();
    ASSERT_TRUE(fWaitForF([&] { return fm->isVisible(); }));
    fm->close();
    // Reachable through the taskbar: minimised, not hidden.
    EXPECT_TRUE(fm->isMinimized());
    EXPECT_FALSE(fm->isHidden());
    EXPECT_FALSE(fm->fInTrayF());
    EXPECT_FALSE(fm->fWmQuitF());

    // A tray appears: the waiting window goes into it.
    TfmTrayTest::fTray = true;
    fm->tmTrayCheck->setInterval(5);
    ASSERT_TRUE(fWaitForF([&] { return fm->fInTrayF(); }));
    EXPECT_TRUE(fm->isHidden());
    EXPECT_TRUE(fm->xTrayIconF()->isVisible());

    // The tray goes away with the window in it: the window comes back minimised.
    TfmTrayTest::fTray = false;
    ASSERT_TRUE(fWaitForF([&] { return !fm->isHidden(); }));
    EXPECT_TRUE(fm->isMinimized());
    EXPECT_FALSE(fm->fInTrayF());

    // The start-up minimise without a tray also only minimises.
    fm->RestoreP();
    ASSERT_TRUE(fWaitForF([&] { return !fm->isMinimized(); }));
    fm->AppMinimizeP(fm.get());
    EXPECT_TRUE(fm->isMinimized());
    EXPECT_FALSE(fm->isHidden());
}

TEST_F(TrayWindow, LogIsCappedNewestFirst)
{
    auto fm = CreateP();
    fm->fLogTimestamp = false;
    for (int i = 1; i <= 6001; ++i)
        fm->LogP(u"line %1"_s.arg(i));
    ASSERT_EQ(fm->lbxLog->count(), 6000);
    EXPECT_EQ(fm->lbxLog->item(0)->text(), u"line 6001"_s);
    EXPECT_EQ(fm->lbxLog->item(5999)->text(), u"line 2"_s);
    fm->LogP(u"line 6002"_s);
    EXPECT_EQ(fm->lbxLog->count(), 6000);
    EXPECT_EQ(fm->lbxLog->item(5999)->text(), u"line 3"_s);

    fm->acLogClear->trigger();
    EXPECT_EQ(fm->lbxLog->count(), 0);

    // With time stamps: "hh:mm:ss zzz " in front.
    fm->fLogTimestamp = true;
    fm->LogP(u"a = b"_s);
    EXPECT_TRUE(
        QRegularExpression(u"^\\d\\d:\\d\\d:\\d\\d \\d{3} a = b$"_s).match(fm->lbxLog->item(0)->text()).hasMatch())
        << fm->lbxLog->item(0)->text().toStdString();
}

TEST_F(TrayWindow, LogCopyAndSaveToFile)
{
    auto fm = CreateP();
    fm->fLogTimestamp = false;
    for (const QString& s : {u"first"_s, u"zweite Zeile äöü"_s, u"third"_s})
        fm->LogP(s);
    fm->acLogCopy->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"third\nzweite Zeile äöü\nfirst\n"_s);

    // The save dialog: choose a file; the entries are written newest first, an existing file
    // replaced.
    const QString sFile = TestGlue::sDataDirF() + u"log.txt"_s;
    {
        QFile f(sFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old content that is longer than the new one\n");
    }
    QFileDialog* xDlg = xFileSaveDialogF();
    xDlg->setOption(QFileDialog::DontConfirmOverwrite);
    QTimer::singleShot(0, xDlg, [&] {
        ASSERT_TRUE(fWaitForF([&] { return xDlg->isVisible(); }));
        xDlg->selectFile(sFile);
        static_cast<QDialog*>(xDlg)->accept();
    });
    fm->acLogSaveToFile->trigger();
    QFile f(sFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLocal8Bit(f.readAll()), u"third\nzweite Zeile äöü\nfirst\n"_s);
    // The dialog kept its folder for the next time.
    EXPECT_EQ(QDir(xDlg->directory()).canonicalPath(), QDir(TestGlue::sDataDirF()).canonicalPath());

    // Cancelled from the event loop: the action ends silently, no report, no error icon.
    TMessageBoxWatch Boxes;
    const int iCount = fm->lbxLog->count();
    // both queued: the dialog's own event loop runs the second
    QTimer::singleShot(0, fm->acLogSaveToFile, &QAction::trigger);
    QTimer::singleShot(0, xDlg, [&] {
        ASSERT_TRUE(fWaitForF([&] { return xDlg->isVisible(); }));
        static_cast<QDialog*>(xDlg)->reject();
    });
    ASSERT_TRUE(fWaitForF([&] { return !xDlg->isVisible() && xDlg->result() == QDialog::Rejected; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(fm->lbxLog->count(), iCount);
    EXPECT_EQ(fm->eTNAStateF(), TTNAState::tsOk);
    EXPECT_TRUE(Boxes.Texts.isEmpty());
}

TEST_F(TrayWindow, ExceptionReachingTheLoop)
{
    // With the window in the tray no dialog appears: the log page comes forward, the line is
    // logged and the icon shows the error; with the window open a message box shows the text.
    struct TCase
    {
        const char* sName;
        bool fShown;
        bool fDialog;
    };
    const TCase aCases[] = {{"in tray", false, false}, {"window open", true, true}};
    for (const TCase& c : aCases) {
        auto fm = CreateP();
        fm->fLogTimestamp = false;
        if (c.fShown) {
            fm->show();
            ASSERT_TRUE(fWaitForF([&] { return fm->isVisible(); }));
        }
        TMessageBoxWatch Boxes;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QApplication::setOverrideCursor(Qt::BusyCursor);
        bool fAfter = false;
        // both queued: the second runs after the first, whatever the clock says
        QTimer::singleShot(0, fm.get(), [] { throw EOwnNonFatal(u"Messmittel antwortet nicht"_s); });
        QTimer::singleShot(0, fm.get(), [&] { fAfter = true; });
        // The program goes on: the next event is delivered.
        ASSERT_TRUE(fWaitForF([&] { return fAfter && fm->lbxLog->count() > 0; })) << c.sName;
        EXPECT_EQ(LogItemsF(*fm), QStringList{u"Error: Messmittel antwortet nicht"_s}) << c.sName;
        EXPECT_EQ(fm->eTNAStateF(), TTNAState::tsError) << c.sName;
        EXPECT_TRUE(fm->fImageErrorF()) << c.sName;
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << c.sName;
        if (c.fDialog) {
            EXPECT_EQ(Boxes.Texts, QStringList{u"Messmittel antwortet nicht"_s}) << c.sName;
            EXPECT_EQ(fm->pc->currentWidget(), fm->tshMain) << c.sName;
        } else {
            EXPECT_TRUE(Boxes.Texts.isEmpty()) << c.sName;
            EXPECT_EQ(fm->pc->currentWidget(), fm->tshLog) << c.sName;
        }
    }
}

TEST_F(TrayWindow, ExceptionOfAnotherKindIsReportedToo)
{
    auto fm = CreateP();
    fm->fLogTimestamp = false;
    QTimer::singleShot(0, fm.get(), [] { throw std::runtime_error("disk full"); });
    ASSERT_TRUE(fWaitForF([&] { return fm->lbxLog->count() > 0; }));
    EXPECT_EQ(fm->lbxLog->item(0)->text(), u"Error: disk full"_s);
    // EAbort is silent.
    // both queued: the second runs after the first, whatever the clock says
    QTimer::singleShot(0, fm.get(), [] { throw EAbort(); });
    bool fAfter = false;
    QTimer::singleShot(0, fm.get(), [&] { fAfter = true; });
    ASSERT_TRUE(fWaitForF([&] { return fAfter; }));
    EXPECT_EQ(fm->lbxLog->count(), 1);
}

TEST_F(TrayWindow, ExceptionAfterTheWindowEndedGoesOn)
{
    CreateP().reset();
    bool fAfter = false;
    QTimer::singleShot(0, qApp, [] { throw EOwnGeneral(u"spät"_s); });
    QTimer::singleShot(0, qApp, [&] { fAfter = true; });
    ASSERT_TRUE(fWaitForF([&] { return fAfter; }));
}

TEST_F(TrayWindow, FailedSaveAtTheEndIsLoggedAndTheEndGoesOn)
{
    // A folder where the INI file should be: it loads as empty and cannot be written. It goes
    // also when the case fails, so that it cannot fail the cases after it.
    ASSERT_TRUE(QDir().mkpath(sIniPathF()));
    const auto RemoveFolder = qScopeGuard([] { QDir(sIniPathF()).removeRecursively(); });
    auto fm = CreateP(true);
    EXPECT_TRUE(fm->cbxMinimize->isChecked());
    TestGlue::ClearLogP();
    fm->acExit->trigger();
    EXPECT_FALSE(fm->xTrayIconF()->isVisible());
    ASSERT_FALSE(TestGlue::LogLinesF().isEmpty());
    EXPECT_TRUE(TestGlue::LogLinesF().constFirst().startsWith(u"ERROR: Settings save: "_s))
        << TestGlue::LogLinesF().join(u'|').toStdString();
    fm.reset();
}

TEST_F(TrayWindow, TooltipIsCutAt60)
{
    auto fm = CreateP();
    const QString s70 = u"Messwert 0123456789 0123456789 0123456789 0123456789 0123456789"_s;
    ASSERT_GT(s70.size(), 60);
    const struct
    {
        QString sIn;
        QString sTip;
    } aCases[] = {
        {u""_s, u""_s},      {u"tessaro"_s, u"tessaro"_s}, {s70.left(60), s70.left(60)}, {s70.left(61), s70.left(60)},
        {s70, s70.left(60)},
    };
    for (const auto& c : aCases) {
        fm->TNATipP(c.sIn);
        EXPECT_EQ(fm->xTrayIconF()->toolTip(), c.sTip) << c.sIn.size();
    }
}

TEST_F(TrayWindow, MinimizeOptionInIni)
{
    // The key decides; a missing key (or file) keeps the check box's design state.
    struct TCase
    {
        const char* sName;
        QString sIni; // empty: no file
        bool fDesign;
        bool fChecked;
    };
    const TCase aCases[] = {
        {"no file, design unchecked", u""_s, false, false},
        {"no file, design checked", u""_s, true, true},
        {"no key", u"[General]\nOther=1\n"_s, true, true},
        {"key 1", u"[General]\nMinimize=1\n"_s, false, true},
        {"key 0", u"[General]\nMinimize=0\n"_s, true, false},
        {"case of names", u"[general]\nMINIMIZE=1\n"_s, false, true},
    };
    for (const TCase& c : aCases) {
        QFile::remove(sIniPathF());
        if (!c.sIni.isEmpty())
            WriteIniP(c.sIni);
        auto fm = CreateP(c.fDesign);
        EXPECT_EQ(fm->cbxMinimize->isChecked(), c.fChecked) << c.sName;
    }
    // Written as "1"/"0" in [General] at the end of the window.
    QFile::remove(sIniPathF());
    {
        auto fm = CreateP();
        fm->cbxMinimize->setChecked(true);
        EXPECT_TRUE(sIniTextF().isEmpty()) << "a change of the box writes nothing by itself";
    }
    EXPECT_EQ(sIniTextF().trimmed(), u"[General]\nMinimize=1"_s);
}

TEST_F(TrayWindow, DamagedIniKeepsDesignAndIsLogged)
{
    {
        QFile f(sIniPathF());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const char aBytes[] = {'\0', '\x01', '\xff', '\xfe', '[', 'G', '\0', '\n', '\x80'};
        f.write(aBytes, sizeof aBytes);
    }
    auto fm = CreateP(true);
    EXPECT_TRUE(fm->cbxMinimize->isChecked());
    ASSERT_FALSE(TestGlue::LogLinesF().isEmpty());
    EXPECT_EQ(TestGlue::LogLinesF().constFirst(), u"ERROR: Config load"_s);
}

TEST_F(TrayWindow, StartupMinimise)
{
    // tmInit fires once the event loop runs; with the option ticked the window goes to the
    // tray at once or after iMinimizeAfterMs, unless a click came first. Only tmMini takes the
    // window to the tray later: once it is idle and the window is shown, nothing more comes.
    // The click case waits an hour, so the click comes first however slow the machine is.
    const int iHourMs = 3600 * 1000;
    struct TCase
    {
        const char* sName;
        bool fOption;
        int iAfterMs;
        bool fClick;
        bool fInTray;
    };
    const TCase aCases[] = {
        {"unticked", false, 0, false, false},
        {"ticked", true, 0, false, true},
        {"ticked, delayed", true, 20, false, true},
        {"ticked, delayed, clicked", true, iHourMs, true, false},
    };
    for (const TCase& c : aCases) {
        QFile::remove(sIniPathF());
        WriteIniP(c.fOption ? u"[General]\nMinimize=1\n"_s : u"[General]\nMinimize=0\n"_s);
        TfmTrayTest::OnInit = [&c](TfmTrayTest& fm) { fm.iMinimizeAfterMs = c.iAfterMs; };
        auto fm = CreateP();
        fm->show();
        ASSERT_TRUE(fWaitForF([&] { return !fm->tmInit->isActive(); })) << c.sName;
        if (c.fClick) {
            ASSERT_TRUE(fm->tmMini->isActive()) << c.sName;
            EXPECT_EQ(fm->tmMini->interval(), c.iAfterMs) << c.sName;
            fm->tshMainMouseDown();
        }
        if (c.fInTray) {
            EXPECT_TRUE(fWaitForF([&] { return fm->fInTrayF(); })) << c.sName;
        }
        EXPECT_FALSE(fm->tmMini->isActive()) << c.sName << ": a minimise is still to come";
        EXPECT_EQ(fm->fInTrayF(), c.fInTray) << c.sName;
        EXPECT_EQ(fm->isHidden(), c.fInTray) << c.sName;
    }
}

TEST_F(TrayWindow, FlyOutWindowOnRequest)
{
    TfmTrayTest::OnInit = [](TfmTrayTest& fm) { fm.xFlyClass = [] { return new TfmVxFlyStack(); }; };
    auto fm = CreateP();
    const TfmVxFlyStack* xFly = fm->fmFly.data();
    ASSERT_NE(xFly, nullptr);
    EXPECT_TRUE(xFly->isHidden());
    TfmTrayTest::OnInit = [](TfmTrayTest& fm2) {
        fm2.fFlyAble = false;
        fm2.xFlyClass = [] { return new TfmVxFlyStack(); };
    };
    auto fm2 = CreateP();
    EXPECT_EQ(fm2->fmFly, nullptr);
}

#include "TrayWindowTest.moc"
