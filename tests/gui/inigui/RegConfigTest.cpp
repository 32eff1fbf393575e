// The settings store on a real INI file, with two monitors side by side (offscreen platform
// configured by TwoMonitors.json: 1920x1080 at 0,0 and 1280x1024 at 1920,0). Every round trip
// saves from one set of widgets, closes the file, opens it again and loads into new widgets,
// as the next run of the program would.

#include "Vx/GUI/VxGui.h"
#include "Vx/GUI/VxIniGui.h"
#include "Vx/core/VxConsole.h"
#include "platform/ini/IniFile.h"
#include "platform/widgets/Controls.h"
#include "tests/support/TestGlue.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
void PrintTo(const QByteArray& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << '[' << l.join(u"|"_s).toStdString() << ']';
}

namespace {

class RegConfig : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::screens().size(), 2) << "the test runs with TwoMonitors.json";
        TestGlue::ClearLogP();
        OpenP();
    }
    void TearDown() override { CloseP(); }

    QString sPathF() const { return Dir.filePath(u"tessaro.ini"_s); }
    void OpenP()
    {
        xIni = std::make_unique<TIniFile>(sPathF());
        xIniGlobal = xIni.get();
    }
    void CloseP()
    {
        xIniGlobal = nullptr;
        xIni.reset();
    }
    // What the next run finds: the file as written, read by a new INI object.
    void ReopenP()
    {
        CloseP();
        OpenP();
    }
    // The file's text with "\n" for the line end; every line must end as the system's text files
    // do (TestSupport::SystemLinesF: CRLF on Windows).
    QByteArray FileTextF() const
    {
        QFile f(sPathF());
        const QByteArray Data = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        QByteArray Text = Data;
        Text.replace(TestSupport::SystemLinesF("\n"), "\n");
        EXPECT_EQ(TestSupport::SystemLinesF(Text), Data) << "line ends other than the system's";
        return Text;
    }
    void WriteFileP(const QByteArray& Data)
    {
        CloseP();
        QFile f(sPathF());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Data);
        f.close();
        OpenP();
    }

    // The main window as designed: a form named fmMain, 400x300 at (10, 20).
    static std::unique_ptr<TForm> MainFormF()
    {
        auto xForm = std::make_unique<TForm>();
        xForm->setObjectName(u"fmMain"_s);
        xForm->ePosition = TPosition::poDesigned;
        xForm->eBorderStyle = TFormBorderStyle::bsSizeable;
        xForm->move(10, 20);
        xForm->resize(400, 300);
        return xForm;
    }

    QTemporaryDir Dir;
    std::unique_ptr<TIniFile> xIni;
};

template <class T> T* NewF(QWidget* xParent, const QString& sName)
{
    auto* x = new T(xParent);
    x->setObjectName(sName);
    return x;
}

QString sListStateF(const QListWidget* xList)
{
    QStringList Items;
    for (int i = 0; i < xList->count(); ++i)
        Items.append(xList->item(i)->text());
    return Items.join(u',') + u" @"_s + QString::number(xList->currentRow());
}

// One class row: how a component of the row is designed, what the user changes, and the
// state the store must bring back.
struct TRow
{
    const char* sRow;
    QString sAddon;
    std::function<QObject*(TForm*)> MakeF;
    std::function<void(QObject*)> ChangeP;
    std::function<QString(QObject*)> sStateF;
};

std::vector<TRow> RowsF()
{
    return {
        {"form",
         {},
         [](TForm* f) -> QObject* { return f; },
         [](QObject* o) {
             auto* f = static_cast<TForm*>(o);
             f->move(2100, 140);
             f->resize(640, 480);
         },
         [](QObject* o) {
             auto* f = static_cast<TForm*>(o);
             return u"%1,%2 %3x%4 state %5"_s.arg(f->x())
                 .arg(f->y())
                 .arg(f->width())
                 .arg(f->height())
                 .arg(int(f->windowState()));
         }},
        {"frame aligned top",
         {},
         [](TForm* f) -> QObject* {
             auto* fr = NewF<TFrame>(f, u"frTop"_s);
             fr->resize(100, 40);
             SetAlignP(fr, TAlign::alTop);
             return fr;
         },
         [](QObject* o) { static_cast<TFrame*>(o)->resize(100, 90); },
         [](QObject* o) { return QString::number(static_cast<TFrame*>(o)->height()); }},
        {"frame aligned right",
         {},
         [](TForm* f) -> QObject* {
             auto* fr = NewF<TFrame>(f, u"frSide"_s);
             fr->resize(60, 40);
             SetAlignP(fr, TAlign::alRight);
             return fr;
         },
         [](QObject* o) { static_cast<TFrame*>(o)->resize(150, 40); },
         [](QObject* o) { return QString::number(static_cast<TFrame*>(o)->width()); }},
        {"action",
         {},
         [](TForm* f) -> QObject* {
             auto* ac = new QAction(u"Debug"_s, f);
             ac->setObjectName(u"acDebug"_s);
             ac->setCheckable(true);
             return ac;
         },
         [](QObject* o) { static_cast<QAction*>(o)->setChecked(true); },
         [](QObject* o) { return QString::number(static_cast<QAction*>(o)->isChecked()); }},
        {"edit",
         {},
         [](TForm* f) -> QObject* {
             auto* ed = NewF<QLineEdit>(f, u"edMqttServer"_s);
             ed->setText(u"localhost"_s);
             return ed;
         },
         [](QObject* o) { static_cast<QLineEdit*>(o)->setText(u"  broker.example = 1; ä "_s); },
         [](QObject* o) { return static_cast<QLineEdit*>(o)->text(); }},
        {"masked edit",
         {},
         [](TForm* f) -> QObject* {
             auto* ed = NewF<QLineEdit>(f, u"edPassword"_s);
             ed->setEchoMode(QLineEdit::Password);
             return ed;
         },
         [](QObject* o) { static_cast<QLineEdit*>(o)->setText(u"geheim ß"_s); },
         [](QObject* o) { return static_cast<QLineEdit*>(o)->text(); }},
        {"check box",
         {},
         [](TForm* f) -> QObject* {
             auto* cbx = NewF<QCheckBox>(f, u"cbxResAddCr"_s);
             cbx->setChecked(true);
             return cbx;
         },
         [](QObject* o) { static_cast<QCheckBox*>(o)->setChecked(false); },
         [](QObject* o) { return QString::number(static_cast<QCheckBox*>(o)->isChecked()); }},
        {"list box",
         {},
         [](TForm* f) -> QObject* {
             auto* lbx = NewF<QListWidget>(f, u"lbxQos"_s);
             lbx->addItems({u"0"_s, u"1"_s, u"2"_s});
             lbx->setCurrentRow(0);
             return lbx;
         },
         [](QObject* o) { static_cast<QListWidget*>(o)->setCurrentRow(2); },
         [](QObject* o) { return sListStateF(static_cast<QListWidget*>(o)); }},
        {"list box with history", u"hist"_s, [](TForm* f) -> QObject* { return NewF<QListWidget>(f, u"lbxTopics"_s); },
         [](QObject* o) {
             auto* lbx = static_cast<QListWidget*>(o);
             lbx->addItems({u"velm/#"_s, u"velm/a b/value"_s, u"Größe"_s});
             lbx->setCurrentRow(1);
         },
         [](QObject* o) { return sListStateF(static_cast<QListWidget*>(o)); }},
        {"check-list box",
         {},
         [](TForm* f) -> QObject* {
             auto* clb = NewF<TCheckListBox>(f, u"clbOptions"_s);
             clb->AddItemF(u"Enter anhängen"_s);
             clb->AddItemF(u"Dezimalpunkt"_s);
             clb->AddItemF(u"Piepen"_s);
             clb->SetCheckedP(1, true);
             return clb;
         },
         [](QObject* o) {
             auto* clb = static_cast<TCheckListBox*>(o);
             clb->SetCheckedP(0, true);
             clb->SetCheckedP(1, false);
             clb->SetCheckedP(2, true);
         },
         [](QObject* o) {
             auto* clb = static_cast<TCheckListBox*>(o);
             return u"%1%2%3 @%4"_s.arg(clb->fCheckedF(0))
                 .arg(clb->fCheckedF(1))
                 .arg(clb->fCheckedF(2))
                 .arg(clb->currentRow());
         }},
        {"date picker",
         {},
         [](TForm* f) -> QObject* {
             auto* dt = NewF<QDateEdit>(f, u"dtpFrom"_s);
             dt->setDate(QDate(2020, 1, 1));
             return dt;
         },
         [](QObject* o) { static_cast<QDateEdit*>(o)->setDate(QDate(2026, 12, 16)); },
         [](QObject* o) { return static_cast<QDateEdit*>(o)->date().toString(Qt::ISODate); }},
        {"time picker",
         {},
         [](TForm* f) -> QObject* {
             auto* dt = NewF<QTimeEdit>(f, u"dtpAt"_s);
             dt->setDisplayFormat(u"HH:mm:ss"_s);
             dt->setTime(QTime(8, 0));
             return dt;
         },
         [](QObject* o) { static_cast<QTimeEdit*>(o)->setTime(QTime(17, 45, 30)); },
         [](QObject* o) { return static_cast<QTimeEdit*>(o)->time().toString(Qt::ISODate); }},
        {"date and time picker of date kind",
         {},
         [](TForm* f) -> QObject* {
             auto* dt = NewF<QDateTimeEdit>(f, u"dtpStamp"_s);
             dt->setDateTime(QDateTime(QDate(2020, 1, 1), QTime(9, 0)));
             return dt;
         },
         [](QObject* o) { static_cast<QDateTimeEdit*>(o)->setDate(QDate(2031, 3, 4)); },
         [](QObject* o) { return static_cast<QDateTimeEdit*>(o)->date().toString(Qt::ISODate); }},
        {"memo",
         {},
         [](TForm* f) -> QObject* {
             auto* mm = NewF<QPlainTextEdit>(f, u"mmNotes"_s);
             mm->setPlainText(u"Entwurf"_s);
             return mm;
         },
         [](QObject* o) {
             static_cast<QPlainTextEdit*>(o)->setPlainText(
                 u"erste Zeile\na=b=c\n  eingerückt \n\n\"zitiert\"\n; kein Kommentar\nletzte"_s);
         },
         [](QObject* o) { return static_cast<QPlainTextEdit*>(o)->toPlainText(); }},
        {"panel in percent", u"%"_s,
         [](TForm* f) -> QObject* {
             auto* pnl = NewF<TPanel>(f, u"pnlLeft"_s);
             pnl->resize(100, 50);
             SetAlignP(pnl, TAlign::alLeft);
             return pnl;
         },
         [](QObject* o) {
             auto* pnl = static_cast<TPanel*>(o);
             AlignSizePercentSetP(pnl, 30);
         },
         [](QObject* o) { return QString::number(static_cast<TPanel*>(o)->width()); }},
        {"panel by bounds",
         {},
         [](TForm* f) -> QObject* {
             auto* pnl = NewF<TPanel>(f, u"pnlInfo"_s);
             pnl->setGeometry(5, 6, 70, 80);
             return pnl;
         },
         [](QObject* o) { static_cast<TPanel*>(o)->setGeometry(15, 25, 120, 60); },
         [](QObject* o) {
             const QRect r = static_cast<TPanel*>(o)->geometry();
             return u"%1,%2 %3x%4"_s.arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
         }},
    };
}

} // namespace

TEST_F(RegConfig, EveryClassRowComesBackInNewWidgets)
{
    for (const TRow& Row : RowsF()) {
        SCOPED_TRACE(Row.sRow);
        CloseP();
        QFile::remove(sPathF());
        OpenP();

        QString sSaved;
        {
            auto xForm = MainFormF();
            QObject* x = Row.MakeF(xForm.get());
            Row.ChangeP(x);
            sSaved = Row.sStateF(x);
            TRegConfig xConf(xForm.get(), false, QString());
            xConf.AddP(x, Row.sAddon);
            xConf.SaveP();
        }
        ReopenP();
        auto xForm = MainFormF();
        QObject* x = Row.MakeF(xForm.get());
        ASSERT_NE(Row.sStateF(x), sSaved) << "the design must differ from the saved state";
        TRegConfig xConf(xForm.get(), false, QString());
        xConf.AddP(x, Row.sAddon);
        xConf.LoadP();
        EXPECT_EQ(Row.sStateF(x), sSaved) << FileTextF().toStdString();
        EXPECT_TRUE(TestGlue::LogLinesF().isEmpty()) << TestGlue::LogLinesF().join(u'\n').toStdString();
    }
}

TEST_F(RegConfig, WhereTheRowsWriteTheirValues)
{
    auto xForm = MainFormF();
    auto* ed = NewF<QLineEdit>(xForm.get(), u"edPassword"_s);
    ed->setEchoMode(QLineEdit::Password);
    ed->setText(u"geheim"_s);
    auto* lbx = NewF<QListWidget>(xForm.get(), u"lbxTopics"_s);
    lbx->addItems({u"b"_s, u"a"_s});
    lbx->setCurrentRow(1);
    auto* mm = NewF<QPlainTextEdit>(xForm.get(), u"mmLog"_s);
    mm->setPlainText(u"x=1\ny"_s);
    auto* clb = NewF<TCheckListBox>(xForm.get(), u"clbOptions"_s);
    clb->AddItemF(u"Piepen"_s);
    auto* pnl = NewF<TPanel>(xForm.get(), u"pnlInfo"_s);
    pnl->setGeometry(5, 6, 70, 80);
    {
        TRegConfig xConf(xForm.get(), false, u"Opt"_s);
        xConf.AddP(ed);
        xConf.AddP(lbx, u"hist"_s);
        xConf.AddP(mm);
        xConf.AddP(clb);
        xConf.AddP(pnl);
    }
    EXPECT_EQ(QString::fromUtf8(FileTextF()), u"[MainOpt]\n"
                                              "edPassword="_s +
                                                  sPwdEncodeF(u"geheim"_s) +
                                                  u"\n"
                                                  "lbxTopics=1\n"
                                                  "Piepen=0\n"
                                                  "pnlInfo=(5,6,75,86)\n"
                                                  "\n\n"
                                                  "[lbxTopics.hist]\n"
                                                  "b=\n"
                                                  "a=\n"
                                                  "\n\n"
                                                  "[MainOpt_mmLog]\n"
                                                  "0=x=1\n"
                                                  "1=y\n"_s);
}

TEST_F(RegConfig, MainWindowLayout)
{
    auto xForm = MainFormF();
    struct TOption
    {
        QString sName;
        QString sText; // edits
        bool fChecked; // check boxes
    };
    const TOption Options[] = {
        {u"edBaseTopic1st"_s, u"velm"_s, false},
        {u"edToken2nd"_s, u"AB:CD:EF:01:02:03"_s, false},
        {u"edMqttServer"_s, u"broker.local"_s, false},
        {u"edMqttPort"_s, u"1883"_s, false},
        {u"cbxResToKey"_s, {}, true},
        {u"cbxResAddCr"_s, {}, false},
        {u"cbxHotkeyMeas"_s, {}, true},
        {u"cbxMeasConvert"_s, {}, false},
        {u"edKeystrokeMs"_s, u"0"_s, false},
        {u"edHotkey"_s, u"CTRL SHIFT F5"_s, false},
    };
    {
        TRegConfig xConf(xForm.get(), false, QString());
        for (const TOption& o : Options) {
            if (o.sName.startsWith(u"cbx"_s)) {
                auto* cbx = NewF<QCheckBox>(xForm.get(), o.sName);
                cbx->setChecked(o.fChecked);
                xConf.AddP(cbx, QString());
            } else {
                auto* ed = NewF<QLineEdit>(xForm.get(), o.sName);
                ed->setText(o.sText);
                xConf.AddP(ed, QString());
            }
        }
        xConf.SaveP();
        // The tray window's own option, written through the same INI object.
        xIniGlobal->WriteBoolP(u"General"_s, u"Minimize"_s, true);
    }
    EXPECT_EQ(FileTextF(), QByteArray("[Main]\n"
                                      "edBaseTopic1st=velm\n"
                                      "edToken2nd=AB:CD:EF:01:02:03\n"
                                      "edMqttServer=broker.local\n"
                                      "edMqttPort=1883\n"
                                      "cbxResToKey=1\n"
                                      "cbxResAddCr=0\n"
                                      "cbxHotkeyMeas=1\n"
                                      "cbxMeasConvert=0\n"
                                      "edKeystrokeMs=0\n"
                                      "edHotkey=CTRL SHIFT F5\n"
                                      "\n\n"
                                      "[General]\n"
                                      "Minimize=1\n"));
    EXPECT_TRUE(TestGlue::LogLinesF().isEmpty());
}

TEST_F(RegConfig, MissingKeysLeaveTheDesignAndEmptyTheMaskedEdit)
{
    WriteFileP("[Main]\nother=1\n");
    auto xForm = MainFormF();
    auto* ed = NewF<QLineEdit>(xForm.get(), u"edMqttServer"_s);
    ed->setText(u"localhost"_s);
    auto* pwd = NewF<QLineEdit>(xForm.get(), u"edPassword"_s);
    pwd->setEchoMode(QLineEdit::Password);
    pwd->setText(u"designed"_s);
    auto* cbx = NewF<QCheckBox>(xForm.get(), u"cbxResToKey"_s);
    cbx->setChecked(true);
    auto* mm = NewF<QPlainTextEdit>(xForm.get(), u"mmNotes"_s);
    mm->setPlainText(u"Entwurf"_s);
    auto* pnl = NewF<TPanel>(xForm.get(), u"pnlLeft"_s);
    pnl->resize(100, 50);
    SetAlignP(pnl, TAlign::alLeft);
    auto* pnlInfo = NewF<TPanel>(xForm.get(), u"pnlInfo"_s);
    pnlInfo->setGeometry(5, 6, 70, 80);
    QSignalSpy PwdChanged(pwd, &QLineEdit::textChanged);

    TRegConfig xConf(xForm.get(), false, QString());
    for (QObject* x : std::initializer_list<QObject*>{ed, pwd, cbx, mm, xForm.get(), pnlInfo})
        xConf.AddP(x);
    xConf.AddP(pnl, u"%"_s);
    xConf.LoadP();
    EXPECT_EQ(ed->text(), u"localhost"_s);
    EXPECT_EQ(pwd->text(), QString());
    EXPECT_EQ(PwdChanged.count(), 1); // the change signal runs as for a user's change
    EXPECT_TRUE(cbx->isChecked());
    EXPECT_EQ(mm->toPlainText(), u"Entwurf"_s);
    EXPECT_EQ(xForm->geometry().topLeft(), QPoint(10, 20));
    EXPECT_EQ(xForm->size(), QSize(400, 300));
    EXPECT_EQ(pnl->width(), 200); // a missing percentage is 50
    EXPECT_EQ(pnlInfo->geometry(), QRect(5, 6, 70, 80));
}

TEST_F(RegConfig, StoredWindowState)
{
    struct TCase
    {
        const char* sName;
        Qt::WindowState eBefore;
        QByteArray WindowState;
        bool fMaximized;
        QRect Bounds; // Left, Top, Width, Height after the load
    };
    const TCase Cases[] = {
        {"1 keeps a normal form and places it", Qt::WindowNoState, "1", false, QRect(300, 200, 500, 400)},
        {"1 keeps a maximised form", Qt::WindowMaximized, "1", true, QRect(10, 20, 400, 300)},
        {"2 maximises and skips the placement", Qt::WindowNoState, "2", true, QRect(10, 20, 400, 300)},
        {"0 restores a maximised form", Qt::WindowMaximized, "0", false, QRect(300, 200, 500, 400)},
        {"an unknown state leaves it", Qt::WindowNoState, "9", false, QRect(300, 200, 500, 400)},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.sName);
        WriteFileP("[Main]\nWindowState=" + c.WindowState +
                   "\nMonitorNum=0\nHeight=400\nWidth=500\nTop=200\nLeft=300\n");
        auto xForm = MainFormF();
        xForm->setWindowState(c.eBefore);
        TRegConfig xConf(xForm.get(), false, QString());
        xConf.AddP(xForm.get());
        xConf.LoadP();
        EXPECT_EQ(xForm->isMaximized(), c.fMaximized);
        EXPECT_FALSE(xForm->isMinimized());
        if (!c.fMaximized) {
            EXPECT_EQ(QRect(xForm->pos(), xForm->size()), c.Bounds);
        }
    }
}

TEST_F(RegConfig, FormPlacementByPositionAndBorderStyle)
{
    struct TCase
    {
        TPosition ePosition;
        TFormBorderStyle eBorderStyle;
        QByteArray Written; // after "WindowState=0" and "MonitorNum=0"
    };
    const TCase Cases[] = {
        {TPosition::poDesigned, TFormBorderStyle::bsSizeable, "Height=300\nWidth=400\nTop=20\nLeft=10\n"},
        {TPosition::poDefaultSizeOnly, TFormBorderStyle::bsSizeToolWin, "Height=300\nWidth=400\nTop=20\nLeft=10\n"},
        {TPosition::poScreenCenter, TFormBorderStyle::bsSizeable, "Height=300\nWidth=400\n"},
        {TPosition::poDefault, TFormBorderStyle::bsDialog, "Top=20\nLeft=10\n"},
        {TPosition::poMainFormCenter, TFormBorderStyle::bsSingle, ""},
    };
    for (const TCase& c : Cases) {
        CloseP();
        QFile::remove(sPathF());
        OpenP();
        auto xForm = MainFormF();
        xForm->ePosition = c.ePosition;
        xForm->eBorderStyle = c.eBorderStyle;
        {
            TRegConfig xConf(xForm.get(), false, QString());
            xConf.AddP(xForm.get());
        }
        EXPECT_EQ(FileTextF(), "[Main]\nWindowState=0\nMonitorNum=0\n" + c.Written);
    }
    // A maximised form writes its state and monitor only.
    CloseP();
    QFile::remove(sPathF());
    OpenP();
    auto xForm = MainFormF();
    xForm->setWindowState(Qt::WindowMaximized);
    {
        TRegConfig xConf(xForm.get(), false, QString());
        xConf.AddP(xForm.get());
    }
    EXPECT_EQ(FileTextF(), "[Main]\nWindowState=2\nMonitorNum=0\n");
}

TEST_F(RegConfig, FormOffEveryMonitorGoesToTheStoredMonitor)
{
    struct TCase
    {
        QByteArray MonitorNum;
        QByteArray Left;
        QByteArray Top;
        QPoint Expected;
    };
    const TCase Cases[] = {
        {"1", "-5000", "-5000", QPoint(1920, 0)}, // the stored monitor
        {"0", "9000", "100", QPoint(0, 0)},
        {"7", "-5000", "300", QPoint(1920, 0)},  // number too large: the last monitor
        {"-3", "100", "5000", QPoint(0, 0)},     // negative: the first
        {"1", "2000", "100", QPoint(2000, 100)}, // on the second monitor: stays
        {"0", "1919", "1079", QPoint(1919, 1079)},
        {"0", "3200", "0", QPoint(0, 0)}, // one past the right edge of the second monitor
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.Left.toStdString() + "," + c.Top.toStdString() + " on " + c.MonitorNum.toStdString());
        WriteFileP("[Main]\nWindowState=0\nMonitorNum=" + c.MonitorNum + "\nTop=" + c.Top + "\nLeft=" + c.Left + "\n");
        auto xForm = MainFormF();
        TRegConfig xConf(xForm.get(), false, QString());
        xConf.AddP(xForm.get());
        xConf.LoadP();
        EXPECT_EQ(xForm->pos(), c.Expected);
        EXPECT_EQ(xForm->size(), QSize(400, 300)); // no size stored: kept
    }
}

TEST_F(RegConfig, MonitorNumberOfTheMonitorThatHoldsTheForm)
{
    auto xForm = MainFormF();
    xForm->move(2200, 300);
    xForm->show();
    {
        TRegConfig xConf(xForm.get(), false, QString());
        xConf.AddP(xForm.get());
    }
    EXPECT_EQ(xIniGlobal->iReadIntegerF(u"Main"_s, u"MonitorNum"_s, -1), 1);
    EXPECT_EQ(xIniGlobal->iReadIntegerF(u"Main"_s, u"Left"_s, -1), 2200);
}

TEST_F(RegConfig, ListBoxIndexIsClamped)
{
    struct TCase
    {
        QByteArray Stored;
        int iItems;
        int iExpected;
    };
    const TCase Cases[] = {{"7", 3, 2}, {"-4", 3, 0}, {"1", 3, 1}, {"7", 0, -1}, {"0", 0, -1}, {"zwei", 3, 0}};
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.Stored.toStdString() + " with " + std::to_string(c.iItems));
        WriteFileP("[Main]\nlbxQos=" + c.Stored + "\n");
        auto xForm = MainFormF();
        auto* lbx = NewF<QListWidget>(xForm.get(), u"lbxQos"_s);
        for (int i = 0; i < c.iItems; ++i)
            lbx->addItem(QString::number(i));
        TRegConfig xConf(xForm.get(), false, QString());
        xConf.AddP(lbx);
        xConf.LoadP();
        EXPECT_EQ(lbx->currentRow(), c.iExpected);
    }
}

TEST_F(RegConfig, HistoryAddonWithoutRegardToCaseAndNotCleared)
{
    WriteFileP("[lbxTopics.HIST]\nalt=\n");
    auto xForm = MainFormF();
    auto* lbx = NewF<QListWidget>(xForm.get(), u"lbxTopics"_s);
    lbx->addItems({u"design"_s});
    {
        TRegConfig xConf(xForm.get(), false, QString());
        xConf.AddP(lbx, u"HIST"_s);
        xConf.LoadP();
        EXPECT_EQ(sListStateF(lbx), u"alt @0"_s);
        lbx->clear();
        lbx->addItems({u"neu"_s});
    }
    // The history section gains the new entries and keeps the old ones.
    EXPECT_EQ(xIniGlobal->ReadSectionF(u"lbxTopics.hist"_s), (QStringList{u"alt"_s, u"neu"_s}));
}

TEST_F(RegConfig, FramesWriteTheirAlignmentAndLoadOnlyTheirEdgeSize)
{
    auto xForm = MainFormF();
    auto* frClient = NewF<TFrame>(xForm.get(), u"frMqtt"_s);
    SetAlignP(frClient, TAlign::alClient);
    {
        TRegConfig xConf(xForm.get(), false, QString());
        xConf.AddP(frClient);
    }
    EXPECT_EQ(FileTextF(), QByteArray("[Main]\nAlign=5\n"));

    WriteFileP("[Main]\nAlign=3\nLeft=77\nTop=88\nWidth=333\nHeight=99\n");
    auto xForm2 = MainFormF();
    auto* frTop = NewF<TFrame>(xForm2.get(), u"frTop"_s);
    frTop->resize(100, 40);
    SetAlignP(frTop, TAlign::alTop);
    auto* frNone = NewF<TFrame>(xForm2.get(), u"frFree"_s);
    frNone->setGeometry(5, 150, 50, 30);
    const int iTopWidth = frTop->width();
    TRegConfig xConf(xForm2.get(), false, QString());
    xConf.AddP(frTop);
    xConf.AddP(frNone);
    xConf.LoadP();
    EXPECT_EQ(frTop->height(), 99);
    EXPECT_EQ(frTop->width(), iTopWidth);
    EXPECT_EQ(frTop->pos(), QPoint(0, 0));
    EXPECT_EQ(eAlignF(frTop), TAlign::alTop);
    EXPECT_EQ(frNone->geometry(), QRect(5, 150, 50, 30));
}

TEST_F(RegConfig, SameComponentTwiceIsSavedAndLoadedTwice)
{
    class TCountingConfig : public TRegConfig
    {
    public:
        using TRegConfig::TRegConfig;
        ~TCountingConfig() override { xItems.clear(); }
        int iLoads = 0;
        int iSaves = 0;

    protected:
        void ConfigItemLoadP(QObject* xObj, const QString& sAddon) override
        {
            ++iLoads;
            TRegConfig::ConfigItemLoadP(xObj, sAddon);
        }
        void ConfigItemSaveP(QObject* xObj, const QString& sAddon) override
        {
            ++iSaves;
            TRegConfig::ConfigItemSaveP(xObj, sAddon);
        }
    };
    auto xForm = MainFormF();
    auto* ed = NewF<QLineEdit>(xForm.get(), u"edMqttPort"_s);
    ed->setText(u"1883"_s);
    TCountingConfig xConf(xForm.get(), false, QString());
    xConf.AddP(ed);
    xConf.AddP(ed);
    xConf.SaveP();
    xConf.LoadP();
    EXPECT_EQ(xConf.iSaves, 2);
    EXPECT_EQ(xConf.iLoads, 2);
    EXPECT_EQ(FileTextF(), QByteArray("[Main]\nedMqttPort=1883\n"));
}

TEST_F(RegConfig, CheckListBoxLosesTheChecksOfRenamedItems)
{
    WriteFileP("[Main]\nEnter anhängen=1\nDezimalpunkt=1\n");
    auto xForm = MainFormF();
    auto* clb = NewF<TCheckListBox>(xForm.get(), u"clbOptions"_s);
    clb->AddItemF(u"Enter anhängen"_s);
    clb->AddItemF(u"Dezimalkomma"_s);
    TRegConfig xConf(xForm.get(), false, QString());
    xConf.AddP(clb);
    xConf.LoadP();
    EXPECT_TRUE(clb->fCheckedF(0));
    EXPECT_FALSE(clb->fCheckedF(1));
}

TEST_F(RegConfig, DestroyingTheStoreWritesWithoutSave)
{
    auto xForm = MainFormF();
    auto* cbx = NewF<QCheckBox>(xForm.get(), u"cbxResToKey"_s);
    cbx->setChecked(true);
    {
        TRegConfig xConf(xForm.get(), false, QString());
        xConf.AddP(cbx);
        EXPECT_FALSE(QFile::exists(sPathF()));
    }
    EXPECT_EQ(FileTextF(), QByteArray("[Main]\ncbxResToKey=1\n"));
}

TEST_F(RegConfig, ComponentsDestroyedBeforeTheStoreAreSkipped)
{
    auto xForm = MainFormF();
    auto* ed = NewF<QLineEdit>(xForm.get(), u"edGone"_s);
    auto* cbx = NewF<QCheckBox>(xForm.get(), u"cbxResToKey"_s);
    TRegConfig xConf(xForm.get(), false, QString());
    xConf.AddP(ed);
    xConf.AddP(cbx);
    xConf.AddP(nullptr);
    delete ed;
    xConf.SaveP();
    xConf.LoadP();
    EXPECT_EQ(FileTextF(), QByteArray("[Main]\ncbxResToKey=0\n"));
    EXPECT_TRUE(TestGlue::LogLinesF().isEmpty());
}

TEST_F(RegConfig, UnsupportedClassesAndTheHistoryRegistration)
{
    auto xForm = MainFormF();
    auto* btn = NewF<QPushButton>(xForm.get(), u"btnGo"_s);
    auto* lbx = NewF<QListWidget>(xForm.get(), u"lbxTopics"_s);
    auto* pnl = NewF<TPanel>(xForm.get(), u"pnlTop"_s);
    auto* ed = NewF<QLineEdit>(pnl, u"edHost"_s);
    TRegConfig xConf(xForm.get(), false, QString());
    xConf.AddP(btn, u"x"_s);
    xConf.LoadP();
    EXPECT_TRUE(TestGlue::LogLinesF().isEmpty());
    xConf.AddWithHistP(lbx);
    xConf.AddWithHistP(ed);
    xConf.SaveP();
    EXPECT_EQ(TestGlue::LogLinesF(),
              (QStringList{u"Invalid config entry: Main.Topics"_s, u"Invalid config entry: Main.Top.Host"_s,
                           u"Unsupported config item: x/QPushButton."_s}));
    EXPECT_EQ(xIniGlobal->sReadStringF(u"Main"_s, u"edHost"_s, u"?"_s), QString());
}

TEST_F(RegConfig, FirstErrorEndsThePassAndIsLogged)
{
    class TFailingConfig : public TRegConfig
    {
    public:
        using TRegConfig::TRegConfig;
        ~TFailingConfig() override { xItems.clear(); }
        QObject* xBad = nullptr;

    protected:
        void ConfigItemLoadP(QObject* xObj, const QString& sAddon) override
        {
            if (xObj == xBad)
                throw EConvertError(u"'x' is not a valid integer value"_s);
            TRegConfig::ConfigItemLoadP(xObj, sAddon);
        }
    };
    WriteFileP("[Main]\nedA=a\nedB=b\nedC=c\n");
    auto xForm = MainFormF();
    auto* a = NewF<QLineEdit>(xForm.get(), u"edA"_s);
    auto* b = NewF<QLineEdit>(xForm.get(), u"edB"_s);
    auto* c = NewF<QLineEdit>(xForm.get(), u"edC"_s);
    TFailingConfig xConf(xForm.get(), false, QString());
    xConf.AddP(a);
    xConf.AddP(b);
    xConf.AddP(c);
    xConf.xBad = b;
    EXPECT_NO_THROW(xConf.LoadP());
    EXPECT_EQ(a->text(), u"a"_s);
    EXPECT_EQ(c->text(), QString()); // after the error: not loaded
    EXPECT_EQ(TestGlue::LogLinesF(),
              (QStringList{u"ERROR: Config load"_s, u"ERROR: 'x' is not a valid integer value"_s}));

    // Without an INI object, a load is an error and a save does nothing.
    TestGlue::ClearLogP();
    CloseP();
    xConf.xBad = nullptr;
    EXPECT_NO_THROW(xConf.LoadP());
    EXPECT_EQ(TestGlue::LogLinesF().value(0), u"ERROR: Config load"_s);
    TestGlue::ClearLogP();
    EXPECT_NO_THROW(xConf.SaveP());
    EXPECT_TRUE(TestGlue::LogLinesF().isEmpty());
}

TEST_F(RegConfig, FailedSaveKeepsTheOldFileAndIsLogged)
{
    // A folder in place of the file: nothing can replace it, also not for root.
    CloseP();
    ASSERT_TRUE(QDir().mkpath(sPathF()));
    OpenP();
    TestGlue::ClearLogP();
    auto xForm = MainFormF();
    auto* ed = NewF<QLineEdit>(xForm.get(), u"edMqttServer"_s);
    ed->setText(u"broker.local"_s);
    {
        TRegConfig xConf(xForm.get(), false, QString());
        xConf.AddP(ed);
        xConf.LoadP(); // the folder: defaults, reported
        EXPECT_EQ(ed->text(), u"broker.local"_s);
        EXPECT_EQ(TestGlue::LogLinesF().value(0), u"ERROR: Config load"_s);
        EXPECT_TRUE(TestGlue::LogLinesF().value(1).contains(u"folder"_s));
        TestGlue::ClearLogP();
        EXPECT_NO_THROW(xConf.SaveP());
        ASSERT_EQ(TestGlue::LogLinesF().size(), 2);
        EXPECT_EQ(TestGlue::LogLinesF()[0], u"ERROR: Config load"_s);
        EXPECT_TRUE(TestGlue::LogLinesF()[1].contains(u"cannot be written"_s));
    }
    EXPECT_TRUE(QFileInfo(sPathF()).isDir());

    // A file where the folder of the INI file should be.
    CloseP();
    const QString sBlocked = Dir.filePath(u"blocked"_s);
    QFile Blocker(sBlocked);
    ASSERT_TRUE(Blocker.open(QIODevice::WriteOnly));
    Blocker.close();
    auto xIni2 = std::make_unique<TIniFile>(sBlocked + u"/tessaro.ini"_s);
    xIniGlobal = xIni2.get();
    TestGlue::ClearLogP();
    {
        TRegConfig xConf(xForm.get(), false, QString());
        xConf.AddP(ed);
    }
    EXPECT_EQ(TestGlue::LogLinesF().value(0), u"ERROR: Config load"_s);
    xIniGlobal = nullptr;
}

TEST_F(RegConfig, DamagedFileGivesDefaultsAndIsReportedOnce)
{
    QByteArray Garbage;
    for (int i = 0; i < 512; ++i)
        Garbage.append(char((i * 37 + 11) & 0xFF));
    struct TCase
    {
        const char* sName;
        QByteArray Data;
    };
    const TCase Cases[] = {
        {"random bytes", Garbage},
        {"binary with a valid beginning", QByteArray("[Main]\nedMqttServer=evil\n") + Garbage},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.sName);
        WriteFileP(c.Data);
        TestGlue::ClearLogP();
        auto xForm = MainFormF();
        auto* ed = NewF<QLineEdit>(xForm.get(), u"edMqttServer"_s);
        ed->setText(u"localhost"_s);
        auto* cbx = NewF<QCheckBox>(xForm.get(), u"cbxResToKey"_s);
        cbx->setChecked(true);
        TRegConfig xConf(xForm.get(), false, QString());
        xConf.AddP(ed);
        xConf.AddP(cbx);
        xConf.LoadP();
        TRegConfig xSecond(xForm.get(), false, u"Fr"_s);
        xSecond.AddP(cbx);
        xSecond.LoadP();
        EXPECT_EQ(ed->text(), u"localhost"_s);
        EXPECT_TRUE(cbx->isChecked());
        ASSERT_EQ(TestGlue::LogLinesF().size(), 2);
        EXPECT_EQ(TestGlue::LogLinesF()[0], u"ERROR: Config load"_s);
        EXPECT_TRUE(TestGlue::LogLinesF()[1].contains(u"damaged"_s));
        // Saving writes the settings and keeps the damaged file beside them.
        xConf.SaveP();
        EXPECT_EQ(xIniGlobal->sReadStringF(u"Main"_s, u"edMqttServer"_s, QString()), u"localhost"_s);
        QFile Kept(sPathF() + u".damaged"_s);
        ASSERT_TRUE(Kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(Kept.readAll(), c.Data);
        EXPECT_EQ(TestGlue::LogLinesF().size(), 2);
    }
}

TEST_F(RegConfig, TruncatedFileLoadsWhatSurvived)
{
    WriteFileP(QByteArray("[Main]\nedMqttServer=broker.local\nedMqttPort=18"));
    auto xForm = MainFormF();
    auto* ed = NewF<QLineEdit>(xForm.get(), u"edMqttServer"_s);
    auto* port = NewF<QLineEdit>(xForm.get(), u"edMqttPort"_s);
    auto* cbx = NewF<QCheckBox>(xForm.get(), u"cbxResToKey"_s);
    cbx->setChecked(true);
    TRegConfig xConf(xForm.get(), false, QString());
    xConf.AddP(ed);
    xConf.AddP(port);
    xConf.AddP(cbx);
    xConf.LoadP();
    EXPECT_EQ(ed->text(), u"broker.local"_s);
    EXPECT_EQ(port->text(), u"18"_s);
    EXPECT_TRUE(cbx->isChecked());
}
