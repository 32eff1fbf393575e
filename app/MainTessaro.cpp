#include "app/MainTessaro.h"

#include "Vx/GUI/VxIniGui.h"
#include "Vx/GUI/VxRes.h"
#include "Vx/keyboard/VxKeyboard.h"
#include "Vx/keyboard/VxKeyboardHotkey.h"
#include "Vx/mqtt/VxMqttMeas.h"
#include "app/AVxMain.h"
#include "app/AuditFile.h"
#include "app/FlyMessages.h"
#include "app/Resource.h"
#include "app/SecretStore.h"
#include "app/SessionCommand.h"
#include "platform/DesktopWay.h"
#include "platform/HotkeySource.h"
#include "platform/SysUtils.h"
#include "platform/ini/IniFile.h"
#include "platform/widgets/Application.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>
#include <algorithm>
#include <optional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

TfmMain* fmMain = nullptr;

namespace {

// The controls of the options page take the window's font themselves: under the application's
// style sheet a page's children do not inherit it.
QLabel* xLabelF(QWidget* xParent, const QString& sName, const QString& sCaption)
{
    auto* lb = new QLabel(sCaption, xParent);
    lb->setObjectName(sName);
    lb->setFont(xParent->window()->font());
    return lb;
}

QLineEdit* xEditF(QWidget* xParent, const QString& sName, const QString& sText, int iMinChars = 0)
{
    auto* ed = new QLineEdit(sText, xParent);
    ed->setObjectName(sName);
    ed->setFont(xParent->window()->font());
    if (iMinChars > 0)
        ed->setMinimumWidth(ed->fontMetrics().horizontalAdvance(QString(iMinChars, u'0')) + 12);
    return ed;
}

QCheckBox* xCheckF(QWidget* xParent, const QString& sName, const QString& sCaption, bool fChecked)
{
    auto* cbx = new QCheckBox(sCaption, xParent);
    cbx->setObjectName(sName);
    cbx->setFont(xParent->window()->font());
    cbx->setChecked(fChecked);
    return cbx;
}

QGroupBox* xGroupF(QWidget* xParent, const QString& sName, const QString& sCaption)
{
    auto* gb = new QGroupBox(sCaption, xParent);
    gb->setObjectName(sName);
    gb->setFont(xParent->window()->font());
    return gb;
}

// Controls side by side in one row of a group's form.
QWidget* xRowOfF(QWidget* xParent, std::initializer_list<QWidget*> Controls)
{
    auto* w = new QWidget(xParent);
    auto* xLayout = new QHBoxLayout(w);
    xLayout->setContentsMargins(0, 0, 0, 0);
    for (QWidget* x : Controls)
        xLayout->addWidget(x);
    xLayout->addStretch(1);
    return w;
}

// Lets into the MAC edit only what fMacUsableF allows.
class TMacValidator final : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& sInput, int&) const override { return fMacUsableF(sInput) ? Acceptable : Invalid; }
};

// The window's font: 8 points, a condensed face where the desktop has one. The layouts of the
// options page give every caption the room it needs in whatever font comes.
QFont xOptionsFontF(QFont xFont)
{
    xFont.setPointSize(8);
    xFont.setStretch(QFont::SemiCondensed);
    return xFont;
}

// The presets of the typing pace: caption, delay between keys, pause before the key after the
// value. The last entry stands for values set by hand.
struct TPacePreset
{
    const char16_t* sCaption;
    int iKeyDelayMs;
    int iKeyAfterPauseMs;
};
constexpr TPacePreset PacePresets[] = {
    {u"Alles auf einmal", 0, 0},
    {u"Zügig (10 ms je Taste)", 10, 50},
    {u"Fernzugriff, Citrix (30 ms je Taste)", 30, 150},
    {u"Langsam (80 ms je Taste)", 80, 300},
};
constexpr char16_t sPaceOwn[] = u"Eigene Werte";

// The keys after the value, in the order of the combo box.
constexpr TKeyAfter KeysAfter[] = {TKeyAfter::Enter, TKeyAfter::Tab, TKeyAfter::None};

int iMsOfEditF(const QLineEdit* ed, int iMax)
{
    bool fOk = false;
    const int i = ed->text().toInt(&fOk);
    return fOk ? std::clamp(i, 0, iMax) : 0;
}

// The shortcut's name and text at the desktop.
constexpr char16_t sShortcutId[] = u"request-reading";
constexpr char16_t sShortcutDescription[] = u"Tessaro: Messwert anfordern";

} // namespace

TfmMain::TfmMain(TCreateKey Key, QWidget* xParent) : TfmVxMainTnaFly(Key, xParent)
{
    fmMain = this;
    setObjectName(u"fmMain"_s);
    setWindowTitle(u"Tessaro"_s);
    setWindowIcon(TfmRes::xProgramIconF());
    setFont(xOptionsFontF(font()));
    // Wider than the tray window's default: the options page has two columns of groups, the MQTT
    // page two lists side by side.
    resize(720, 560);
    imgTnaOk->SetPictureP(TfmRes::xProgramIconF());
    SetVxLogTargetP([this](const QString& s) { LogP(s); });

    // The log list's context menu.
    ppmLog->addAction(acLogClear);
    ppmLog->addAction(acLogCopy);
    ppmLog->addAction(acLogSaveToFile);
    mniLogClear = acLogClear;
    mniLogCopy = acLogCopy;
    InDateispeichern1 = acLogSaveToFile;
    lbxLog->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lbxLog, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& Pos) { ppmLog->popup(lbxLog->viewport()->mapToGlobal(Pos)); });

    // Status line with the counter beside it.
    lbCounter = new QLabel(u"?"_s, pnlBtm);
    lbCounter->setObjectName(u"lbCounter"_s);
    lbCounter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbCounter->setFixedWidth(27);
    SetAlignP(lbCounter, TAlign::alRight);

    cbxMinimize->setChecked(true);

    tshMqtt = new QWidget();
    tshMqtt->setObjectName(u"tshMqtt"_s);
    pc->addTab(tshMqtt, u"MQTT"_s);
    pc->setTabVisible(pc->indexOf(tshMain), false);

    // The options page: a group per subject in two columns, laid out by Qt, so that an option
    // more is a row more. It scrolls where the window is smaller than the page.
    auto* sbxOptions = new QScrollArea(tshOptions);
    sbxOptions->setObjectName(u"sbxOptions"_s);
    sbxOptions->setFrameShape(QFrame::NoFrame);
    sbxOptions->setWidgetResizable(true);
    SetAlignP(sbxOptions, TAlign::alClient);
    pnlOptions = new QWidget();
    pnlOptions->setObjectName(u"pnlOptions"_s);
    sbxOptions->setWidget(pnlOptions);
    QWidget* p = pnlOptions;
    auto* xPage = new QGridLayout(p);
    xPage->setContentsMargins(6, 4, 6, 4);
    cbxMinimize->setParent(p);
    xPage->addWidget(cbxMinimize, 0, 0, 1, 2);
    // Two columns of groups, each filled from the top.
    auto* xLeft = new QVBoxLayout();
    auto* xRight = new QVBoxLayout();
    xPage->addLayout(xLeft, 1, 0);
    xPage->addLayout(xRight, 1, 1);

    // The broker.
    gbxBroker = xGroupF(p, u"gbxBroker"_s, u"MQTT-Broker"_s);
    frmBroker = new QFormLayout(gbxBroker);
    lbMqttServer = xLabelF(gbxBroker, u"lbMqttServer"_s, u"MQTT Server"_s);
    edMqttServer = xEditF(gbxBroker, u"edMqttServer"_s, QString(), 16);
    frmBroker->addRow(lbMqttServer, edMqttServer);
    lbMqttPort = xLabelF(gbxBroker, u"lbMqttPort"_s, u"MQTT Port"_s);
    edMqttPort = xEditF(gbxBroker, u"edMqttPort"_s, QString(), 5);
    edMqttPort->setMaximumWidth(edMqttPort->minimumWidth());
    lbMqttPortHint = xLabelF(gbxBroker, u"lbMqttPortHint"_s, u"Default: 1883"_s);
    frmBroker->addRow(lbMqttPort, xRowOfF(gbxBroker, {edMqttPort, lbMqttPortHint}));
    lbMqttUser = xLabelF(gbxBroker, u"lbMqttUser"_s, u"MQTT Benutzer"_s);
    edMqttUser = xEditF(gbxBroker, u"edMqttUser"_s, QString::fromUtf16(sDefaultUser), 16);
    frmBroker->addRow(lbMqttUser, edMqttUser);
    lbMqttPassword = xLabelF(gbxBroker, u"lbMqttPassword"_s, u"MQTT Passwort"_s);
    edMqttPassword = xEditF(gbxBroker, u"edMqttPassword"_s, QString::fromUtf16(TMqttPassword::sDefaultPassword), 16);
    edMqttPassword->setEchoMode(QLineEdit::Password);
    frmBroker->addRow(lbMqttPassword, edMqttPassword);
    // The link: TLS and its files, then the protocol level.
    cbxMqttTls = xCheckF(gbxBroker, u"cbxMqttTls"_s, u"TLS"_s, false);
    cbxMqttTls->setToolTip(u"Verschlüsselte Verbindung; der Broker muss sich mit einem Zertifikat für seinen Namen "
                           u"ausweisen."_s);
    frmBroker->addRow(cbxMqttTls);
    const auto xFileRowF = [this](QLabel*& lb, QLineEdit*& ed, QToolButton*& btn, const QString& sName,
                                  const QString& sCaption, const QString& sFilter) {
        lb = xLabelF(gbxBroker, u"lb"_s + sName, sCaption);
        ed = xEditF(gbxBroker, u"ed"_s + sName, QString(), 16);
        btn = new QToolButton(gbxBroker);
        btn->setObjectName(u"btn"_s + sName);
        btn->setFont(font());
        btn->setText(u"…"_s);
        btn->setToolTip(sCaption + u": Datei wählen"_s);
        QLineEdit* xEdit = ed;
        connect(btn, &QToolButton::clicked, this,
                [this, xEdit, sCaption, sFilter] { MqttPickFileP(xEdit, sCaption, sFilter); });
        auto* w = new QWidget(gbxBroker);
        auto* xLayout = new QHBoxLayout(w);
        xLayout->setContentsMargins(0, 0, 0, 0);
        xLayout->addWidget(ed, 1);
        xLayout->addWidget(btn);
        frmBroker->addRow(lb, w);
    };
    const QString sPemFilter = u"Zertifikate (*.pem *.crt *.cer);;Alle Dateien (*)"_s;
    xFileRowF(lbMqttCaFile, edMqttCaFile, btnMqttCaFile, u"MqttCaFile"_s, u"CA-Zertifikate"_s, sPemFilter);
    edMqttCaFile->setPlaceholderText(u"die des Systems"_s);
    xFileRowF(lbMqttCertFile, edMqttCertFile, btnMqttCertFile, u"MqttCertFile"_s, u"Client-Zertifikat"_s, sPemFilter);
    edMqttCertFile->setPlaceholderText(u"keins"_s);
    xFileRowF(lbMqttKeyFile, edMqttKeyFile, btnMqttKeyFile, u"MqttKeyFile"_s, u"Client-Schlüssel"_s,
              u"Schlüssel (*.pem *.key);;Alle Dateien (*)"_s);
    lbMqttKeyPassphrase = xLabelF(gbxBroker, u"lbMqttKeyPassphrase"_s, u"Schlüssel-Passphrase"_s);
    edMqttKeyPassphrase = xEditF(gbxBroker, u"edMqttKeyPassphrase"_s, QString(), 16);
    edMqttKeyPassphrase->setEchoMode(QLineEdit::Password);
    edMqttKeyPassphrase->setToolTip(
        u"Wird im Schlüsselbund des Systems gespeichert, nicht in der Einstellungsdatei."_s);
    frmBroker->addRow(lbMqttKeyPassphrase, edMqttKeyPassphrase);
    lbMqttLevel = xLabelF(gbxBroker, u"lbMqttLevel"_s, u"Protokoll"_s);
    cbMqttLevel = new QComboBox(gbxBroker);
    cbMqttLevel->setObjectName(u"cbMqttLevel"_s);
    cbMqttLevel->setFont(font());
    cbMqttLevel->addItems({u"MQTT 3.1"_s, u"MQTT 3.1.1"_s});
    cbMqttLevel->setToolTip(u"MQTT 3.1.1 für Broker, die MQTT 3.1 nicht mehr annehmen."_s);
    frmBroker->addRow(lbMqttLevel, cbMqttLevel);
    xLeft->addWidget(gbxBroker);

    // The instrument and its requests.
    gbxInstrument = xGroupF(p, u"gbxInstrument"_s, u"Messmittel"_s);
    frmInstrument = new QFormLayout(gbxInstrument);
    lbToken2nd = xLabelF(gbxInstrument, u"lbToken2nd"_s, u"MAC Messmittel"_s);
    edToken2nd = xEditF(gbxInstrument, u"edToken2nd"_s, QString(), 17);
    // What cannot stand in a topic segment cannot be typed in (see fMacUsableF).
    edToken2nd->setValidator(new TMacValidator(edToken2nd));
    frmInstrument->addRow(lbToken2nd, edToken2nd);
    edBaseTopic1st = xEditF(gbxInstrument, u"edBaseTopic1st"_s, u"velm"_s);
    edBaseTopic1st->hide();
    cbxHotkeyMeas = xCheckF(gbxInstrument, u"cbxHotkeyMeas"_s, u"Messwert über Tastaturkürzel anfordern"_s, false);
    frmInstrument->addRow(cbxHotkeyMeas);
    frVxKeyboardHotkeyMeas = new TfrVxKeyboardHotkey(gbxInstrument);
    frVxKeyboardHotkeyMeas->setObjectName(u"frVxKeyboardHotkeyMeas"_s);
    frVxKeyboardHotkeyMeas->setFont(font());
    frVxKeyboardHotkeyMeas->edHotkey->setFont(font());
    frVxKeyboardHotkeyMeas->setMinimumSize(160, 21);
    lbHotkeyMeas = xLabelF(gbxInstrument, u"lbHotkeyMeas"_s, u"Tastaturkürzel"_s);
    frmInstrument->addRow(lbHotkeyMeas, frVxKeyboardHotkeyMeas);
    lbHotkeyGranted = xLabelF(gbxInstrument, u"lbHotkeyGranted"_s, QString());
    lbHotkeyGranted->setToolTip(u"Das Tastaturkürzel, das die Arbeitsumgebung vergeben hat"_s);
    lbHotkeyGranted->setWordWrap(true);
    lbHotkeyGranted->hide();
    frmInstrument->addRow(lbHotkeyGranted);
    lbExcelHint = xLabelF(gbxInstrument, u"lbExcelHint"_s,
                          u"Um Taste festzulegen im Eingabefeld die gewünschte Tastenkombination drücken."_s);
    Label1 = xLabelF(gbxInstrument, u"Label1"_s, u"Das Tastaturkürzel darf anderweitig nicht belegt sein."_s);
    for (QLabel* lb : {lbExcelHint, Label1}) {
        QPalette Pal = lb->palette();
        Pal.setColor(QPalette::WindowText, Qt::gray);
        lb->setPalette(Pal);
        // The style sheet greys hints by this property.
        lb->setProperty("hint", true);
        lb->setWordWrap(true);
        frmInstrument->addRow(lb);
    }
    lbAnswerS = xLabelF(gbxInstrument, u"lbAnswerS"_s, u"Antwort erwarten innerhalb [s]"_s);
    edAnswerS = xEditF(gbxInstrument, u"edAnswerS"_s, u"5"_s, 3);
    edAnswerS->setMaximumWidth(edAnswerS->minimumWidth());
    edAnswerS->setValidator(new QIntValidator(0, 600, edAnswerS));
    edAnswerS->setToolTip(u"Kommt auf eine Anforderung so lange kein Messwert, meldet das Programm es. 0: nie"_s);
    frmInstrument->addRow(lbAnswerS, edAnswerS);
    xLeft->addWidget(gbxInstrument);

    // What a reading types.
    gbxReading = xGroupF(p, u"gbxReading"_s, u"Messwert"_s);
    frmReading = new QFormLayout(gbxReading);
    cbxResToKey = xCheckF(gbxReading, u"cbxResToKey"_s, u"Messwert als Tastatureingabe weitergeben"_s, true);
    frmReading->addRow(cbxResToKey);
    cbxMeasConvert = xCheckF(gbxReading, u"cbxMeasConvert"_s, u"Dezimalstelle landesspezifisch anpassen"_s, false);
    cbxMeasConvert->setToolTip(u"Wandelt z.B. von 0.12 in 0,12"_s);
    frmReading->addRow(cbxMeasConvert);
    cbxMeasText = xCheckF(gbxReading, u"cbxMeasText"_s, u"Auch Text als Messwert tippen"_s, false);
    cbxMeasText->setToolTip(u"Sonst wird nur eine Zahl mit höchstens %1 Zeichen getippt; auch Text bleibt auf %1 "
                            u"Zeichen ohne Steuerzeichen begrenzt."_s.arg(iReadingMaxChars));
    frmReading->addRow(cbxMeasText);
    lbKeyAfter = xLabelF(gbxReading, u"lbKeyAfter"_s, u"Taste nach Messwert"_s);
    cbKeyAfter = new QComboBox(gbxReading);
    cbKeyAfter->setObjectName(u"cbKeyAfter"_s);
    cbKeyAfter->setFont(font());
    cbKeyAfter->addItems({u"Eingabetaste"_s, u"Tabulator"_s, u"keine"_s});
    cbKeyAfter->setCurrentIndex(2);
    frmReading->addRow(lbKeyAfter, cbKeyAfter);
    // Kept beside the combo box for the settings file: "Nach Messwert Eingabetaste senden" of
    // earlier versions of the program, written as the combo box says.
    cbxResAddCr = xCheckF(gbxReading, u"cbxResAddCr"_s, u"Nach Messwert Eingabetaste senden"_s, false);
    cbxResAddCr->hide();
    lbPace = xLabelF(gbxReading, u"lbPace"_s, u"Tipptempo"_s);
    cbPace = new QComboBox(gbxReading);
    cbPace->setObjectName(u"cbPace"_s);
    cbPace->setFont(font());
    for (const TPacePreset& x : PacePresets)
        cbPace->addItem(QString::fromUtf16(x.sCaption));
    cbPace->addItem(QString::fromUtf16(sPaceOwn));
    cbPace->setToolTip(u"Fernzugriff, Citrix, virtuelle Maschinen und Formulare im Browser verlieren Tasten, "
                       u"die alle auf einmal kommen."_s);
    frmReading->addRow(lbPace, cbPace);
    lbKeyDelayMs = xLabelF(gbxReading, u"lbKeyDelayMs"_s, u"Pause zwischen Tasten [ms]"_s);
    edKeyDelayMs = xEditF(gbxReading, u"edKeyDelayMs"_s, u"0"_s, 4);
    edKeyDelayMs->setMaximumWidth(edKeyDelayMs->minimumWidth());
    edKeyDelayMs->setValidator(new QIntValidator(0, 1000, edKeyDelayMs));
    frmReading->addRow(lbKeyDelayMs, edKeyDelayMs);
    lbKeyAfterPauseMs = xLabelF(gbxReading, u"lbKeyAfterPauseMs"_s, u"Pause vor Taste nach Messwert [ms]"_s);
    edKeyAfterPauseMs = xEditF(gbxReading, u"edKeyAfterPauseMs"_s, u"0"_s, 4);
    edKeyAfterPauseMs->setMaximumWidth(edKeyAfterPauseMs->minimumWidth());
    edKeyAfterPauseMs->setValidator(new QIntValidator(0, 5000, edKeyAfterPauseMs));
    frmReading->addRow(lbKeyAfterPauseMs, edKeyAfterPauseMs);
    xRight->addWidget(gbxReading);

    // The audit file.
    gbxAudit = xGroupF(p, u"gbxAudit"_s, u"Nachweis"_s);
    frmAudit = new QFormLayout(gbxAudit);
    cbxAudit = xCheckF(gbxAudit, u"cbxAudit"_s, u"Jeden Messwert in eine Protokolldatei schreiben"_s, true);
    cbxAudit->setToolTip(u"Eine CSV-Datei je Tag: Zeit, MAC, Topic, Messwert, getippter Text, Zielfenster, Ergebnis"_s);
    frmAudit->addRow(cbxAudit);
    lbAuditDirT = xLabelF(gbxAudit, u"lbAuditDirT"_s, u"Ordner"_s);
    lbAuditDir = xLabelF(gbxAudit, u"lbAuditDir"_s, QString());
    lbAuditDir->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lbAuditDir->setWordWrap(true);
    frmAudit->addRow(lbAuditDirT, lbAuditDir);
    xRight->addWidget(gbxAudit);

    xLeft->addStretch(1);
    xRight->addStretch(1);
    xPage->setColumnStretch(0, 1);
    xPage->setColumnStretch(1, 1);
    // The window is as wide as the page needs: no option hides behind a scroll bar.
    sbxOptions->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    resize(std::max(width(), p->sizeHint().width() + 24), height());

    edKeystrokeMs = xEditF(p, u"edKeystrokeMs"_s, u"0"_s);
    edKeystrokeMs->hide();
    lbKeystrokeMs = xLabelF(p, u"lbKeystrokeMs"_s, u"Tastendruck [ms]"_s);
    lbKeystrokeMs->hide();
    Image1 = new QLabel(pnlVersion);
    Image1->setObjectName(u"Image1"_s);
    Image1->setPixmap(TfmRes::xProgramPixmapF(32));
    Image1->move(240, 17);
    Image1->adjustSize();

    // Tab order of the options page: column by column, as it reads.
    QWidget* const TabOrder[] = {cbxMinimize,         edMqttServer,      edMqttPort,
                                 edMqttUser,          edMqttPassword,    cbxMqttTls,
                                 edMqttCaFile,        btnMqttCaFile,     edMqttCertFile,
                                 btnMqttCertFile,     edMqttKeyFile,     btnMqttKeyFile,
                                 edMqttKeyPassphrase, cbMqttLevel,       edBaseTopic1st,
                                 edToken2nd,          cbxHotkeyMeas,     frVxKeyboardHotkeyMeas->edHotkey,
                                 edAnswerS,           cbxResToKey,       cbxMeasConvert,
                                 cbxMeasText,         cbKeyAfter,        cbPace,
                                 edKeyDelayMs,        edKeyAfterPauseMs, cbxAudit,
                                 pnlVersion,          edKeystrokeMs};
    for (std::size_t i = 1; i < std::size(TabOrder); ++i)
        setTabOrder(TabOrder[i - 1], TabOrder[i]);

    for (QLineEdit* ed : {edMqttServer, edMqttPort, edMqttUser, edMqttPassword})
        connect(ed, &QLineEdit::textChanged, this, [this] { edMqttConfigChange(); });
    connect(edToken2nd, &QLineEdit::textChanged, this, [this] { edToken2ndChange(); });
    connect(cbxMqttTls, &QCheckBox::toggled, this, [this] { cbxMqttTlsClick(); });
    for (QLineEdit* ed : {edMqttCaFile, edMqttCertFile, edMqttKeyFile})
        connect(ed, &QLineEdit::textChanged, this, [this] { MqttLinkChange(); });
    connect(cbMqttLevel, &QComboBox::currentIndexChanged, this, [this] { MqttLinkChange(); });
    // The passphrase counts from the next attempt on (the link's source reads the field); the
    // secret store gets it when the user leaves the field, on minimise and at the end.
    connect(edMqttKeyPassphrase, &QLineEdit::textChanged, this, [this] { edMqttConfigChange(); });
    connect(edMqttKeyPassphrase, &QLineEdit::editingFinished, this, [this] {
        if (xKeyPassphrase != nullptr && xKeyPassphrase->fLoadedF())
            xKeyPassphrase->SaveP(edMqttKeyPassphrase->text());
    });
    connect(edKeystrokeMs, &QLineEdit::textChanged, this, [this] { edKeystrokeMsChange(); });
    connect(cbKeyAfter, &QComboBox::currentIndexChanged, this, [this] { cbKeyAfterChange(); });
    connect(cbxResAddCr, &QCheckBox::toggled, this, [this] { cbxResAddCrClick(); });
    connect(cbPace, &QComboBox::activated, this, [this] { cbPaceChange(); });
    for (QLineEdit* ed : {edKeyDelayMs, edKeyAfterPauseMs})
        connect(ed, &QLineEdit::textChanged, this, [this] { edPaceChange(); });
    connect(cbxAudit, &QCheckBox::toggled, this, [this] { cbxAuditClick(); });
    // After the frame's own handler, which derives the modifiers and the key from the text.
    connect(frVxKeyboardHotkeyMeas->edHotkey, &QLineEdit::textChanged, this, [this] { edHotkeyMeasChange(); });

    MqttLinkShowP();

    // The frame's login comes from the two edits, asked before every connect.
    TfrVxMqttGuiBase::SetCredentialsSourceP([this] {
        return TMqttCredentials{edMqttUser->text(), edMqttPassword->text()};
    });
}

TfmMain::~TfmMain()
{
    LeaveDesktopWayP();
    if (TSessionService* xService = xSession_.data()) {
        xService->OnRequestReading = nullptr;
        xService->OnShow = nullptr;
    }
    TfrVxMqttGuiBase::SetCredentialsSourceP(nullptr);
    SetVxLogTargetP(nullptr);
    if (fmMain == this)
        fmMain = nullptr;
}

void TfmMain::InitP()
{
    TfmVxMainTnaFly::InitP();
    // The fly-out tells what the user must see although the window is in the tray.
    fFlyAble = true;
    xFlyClass = [] { return new TfmFlyMessages(); };
    xDtBlinkDuration = std::chrono::seconds(2);
    tmBlink->setInterval(200);
    pc->setCurrentWidget(tshLog);
    pc->setTabVisible(pc->indexOf(tshLog), false);
    pc->setCurrentWidget(tshOptions);

    TfrVxMqttGui* xFr = TFrameVx::xCreateF<TfrVxMqttGui>(tshMqtt);
    frMqtt = xFr;
    if (xFr != nullptr) {
        xFr->xHost = this;
        SetAlignP(xFr, TAlign::alClient);
        // Why the broker was not reached (a refused certificate ...) and how it answered: on the
        // status line too, where the user looks first; the frame has logged it already.
        // Problems only: a note of a new session would push the desktop's hint off the line.
        xFr->OnMqttReport = [this](QObject*, const QString& sText, TMqttReportKind eKind) {
            if (eKind == TMqttReportKind::Problem)
                MeasStatusP(sText);
        };
    }
}

void TfmMain::HotkeyServeP(TDesktopWay& xWay)
{
    // The source before goes first: a source may take over what only one can have (the
    // application window's messages).
    xHotkey_.reset();
    xHotkey_ = xWay.xHotkeySourceF(QString::fromUtf16(sShortcutId), QString::fromUtf16(sShortcutDescription));
    const bool fDesktopBinds = xHotkey_->fDesktopBindsF();
    xHotkey_->OnPressed = [this] {
        if (!frVxKeyboardHotkeyMeas->fEditingF())
            HotkeyRequestP();
    };
    xHotkey_->OnGranted = [this](const QString& sGranted, const QString& sProposed) {
        const QString sShown = sGranted.isEmpty() ? u"keins vergeben"_s : sGranted;
        lbHotkeyGranted->setText(u"Arbeitsumgebung: "_s + sShown);
        lbHotkeyGranted->show();
        VxLogP(u"Tastaturkürzel der Arbeitsumgebung für „Messwert anfordern“: %1 (vorgeschlagen: %2)"_s.arg(
            sShown, sProposed.isEmpty() ? u"keins"_s : sProposed));
    };
    xHotkey_->OnNone = [this, fDesktopBinds](const QString& sWhy) {
        if (!fDesktopBinds) {
            VxLogErrorP(u"Tastaturkürzel nicht verfügbar: "_s + sWhy);
            return;
        }
        const QString sLine =
            u"Globales Tastaturkürzel nicht verfügbar (%1): bitte in den Einstellungen der "
            u"Arbeitsumgebung ein Tastaturkürzel für „tessaro --request-reading“ anlegen."_s.arg(sWhy);
        lbHotkeyGranted->setText(u"Arbeitsumgebung: nicht verfügbar"_s);
        lbHotkeyGranted->show();
        VxLogErrorP(sLine);
        // The reason is in the log; the status line keeps to what the user can do, after the
        // way readings are typed (both are news of the start).
        sShortcutHint_ = u"Kein globales Tastaturkürzel: „tessaro --request-reading“ in der Arbeitsumgebung belegen."_s;
        DesktopStatusP(sDesktopStatus_);
    };
    ShortcutsBindP();
}

void TfmMain::ShortcutsBindP()
{
    if (!xHotkey_)
        return;
    const QString sText = frVxKeyboardHotkeyMeas->edHotkey->text();
    const TShortCut wShortcut = frVxKeyboardHotkeyMeas->wShortcut;
    // Only modifiers so far: the user is still pressing the hotkey.
    if (wShortcut == 0 && !sText.trimmed().isEmpty())
        return;
    xHotkey_->BindP(frVxKeyboardHotkeyMeas->eShiftState, wShortcut);
}

void TfmMain::edHotkeyMeasChange()
{
    ShortcutsBindP();
}

void TfmMain::HotkeyRequestP()
{
    TfrVxMqttGui* xFr = frMqtt.data();
    if (xFr != nullptr && cbxHotkeyMeas->isChecked())
        xFr->MeasRequestP();
}

void TfmMain::RequestReadingP()
{
    using TReason = ERequestRefused::TReason;
    TfrVxMqttGui* xFr = frMqtt.data();
    std::optional<ERequestRefused> Refusal;
    if (!cbxHotkeyMeas->isChecked())
        Refusal.emplace(TReason::Off,
                        u"Messwert anfordern ist ausgeschaltet (Option „Messwert über Tastaturkürzel anfordern“)."_s);
    else if (xFr == nullptr || xFr->xMqtt == nullptr || !xFr->xMqtt->Online())
        Refusal.emplace(TReason::NotConnected, u"Keine Verbindung zum MQTT-Broker."_s);
    else if (sMeasMacF().isEmpty())
        Refusal.emplace(TReason::NotConnected, u"Die MAC des Messmittels ist noch nicht bekannt."_s);
    if (Refusal) {
        VxLogP(u"Messwert-Anforderung über die Sitzungs-D-Bus abgelehnt: "_s + Refusal->Message());
        // The caller hears the reason; the audit file keeps the request that went nowhere.
        TReadingOutcome x;
        x.xAt = QDateTime::currentDateTime();
        x.sMac = sMeasMacF();
        x.sTopic = xFr != nullptr ? xFr->sTopicSubToTopicF(QString::fromUtf16(sMeasRequestSuffix)) : QString();
        x.sPayload = QString::fromUtf16(sMeasRequestPayload);
        x.eFate = TReadingFate::Refused;
        x.sReason = u"Anforderung abgelehnt: "_s + Refusal->Message();
        AuditP(x);
        throw *Refusal;
    }
    VxLogP(u"Messwert angefordert (tessaro --request-reading)"_s);
    if (xFr != nullptr)
        xFr->MeasRequestP();
}

void TfmMain::ServeSessionP(TSessionService& xService)
{
    xSession_ = &xService;
    xService.OnRequestReading = [this] { RequestReadingP(); };
    xService.OnShow = [this] { RestoreP(); };
    if (!xService.sNoBusWhyF().isEmpty())
        VxLogErrorP(xService.sNoBusWhyF());
}

void TfmMain::ServeDesktopWayP(TDesktopWay& xWay)
{
    xDesktopWay_ = &xWay;
    xWay.OnStateChanged = [this](const QString& sLine) {
        VxLogP(sLine);
        MeasStatusP(sLine);
    };
    if (xIni != nullptr)
        xWay.SetRestoreTokenP(xIni->sReadStringF(u"Desktop"_s, u"RestoreToken"_s, QString()));
    xWay.OnRestoreToken = [this](const QString& sToken) {
        if (xIni == nullptr)
            return;
        // Written through at once: the program may end without an orderly close. A token the
        // file cannot hold (a line break) is not kept.
        try {
            xIni->WriteStringP(u"Desktop"_s, u"RestoreToken"_s, sToken);
        } catch (const Exception& e) {
            VxLogErrorP(u"Freigabe der Tastatureingabe nicht gespeichert: "_s + e.Message());
        }
    };
    if (xWay.fAsksApprovalF() && acDesktopRetry == nullptr) {
        acDesktopRetry = new QAction(u"Tastatureingabe erneut anfragen"_s, this);
        acDesktopRetry->setObjectName(u"acDesktopRetry"_s);
        connect(acDesktopRetry, &QAction::triggered, this, [this] {
            if (xDesktopWay_ != nullptr)
                xDesktopWay_->AskAgainP();
        });
        ppmMain->insertAction(acExit, acDesktopRetry);
    }
    HotkeyServeP(xWay);
}

void TfmMain::DesktopStatusP(const QString& sLine)
{
    sDesktopStatus_ = sLine;
    QStringList Parts;
    for (const QString& s : {sDesktopStatus_, sShortcutHint_})
        if (!s.isEmpty())
            Parts << s;
    MeasStatusP(Parts.join(u" · "_s));
}

void TfmMain::LeaveDesktopWayP()
{
    xHotkey_.reset();
    if (xDesktopWay_ == nullptr)
        return;
    xDesktopWay_->OnStateChanged = nullptr;
    xDesktopWay_->OnRestoreToken = nullptr;
    xDesktopWay_ = nullptr;
}

void TfmMain::FormCreate()
{
    TfmVxMainTnaFly::FormCreate();
    fIniIsGlobalUsed = true;
    xIniGlobal = xIni;
    xConf = std::make_unique<TRegConfig>(this, false, QString());
    for (QObject* tC :
         std::initializer_list<QObject*>{edBaseTopic1st, edToken2nd, edMqttServer, edMqttPort, cbxResToKey, cbxResAddCr,
                                         cbxHotkeyMeas, cbxMeasConvert, edKeystrokeMs, frVxKeyboardHotkeyMeas->edHotkey,
                                         edMqttUser, cbxMeasText, edKeyDelayMs, edKeyAfterPauseMs, edAnswerS, cbxAudit})
        xConf->AddP(tC, QString());
    xConf->LoadP();
    OptionsLoadP();
    lbAuditDir->setText(QDir::toNativeSeparators(sDataDir));
    cbxAuditClick();
    MqttConfigApplyP();
    // The loaded hotkey, or none when the settings have none.
    ShortcutsBindP();

    // The password of this settings folder; a different one than the stored default means a
    // reconnect through the edit's change event.
    xPassword = new TMqttPassword(sDataDir, this);
    xPassword->LoadP([this](const QString& sPassword) {
        if (edMqttPassword->text() != sPassword)
            edMqttPassword->setText(sPassword);
    });
    // Likewise the key's passphrase, unless the user has typed one meanwhile.
    xKeyPassphrase = new TTlsKeyPassphrase(sDataDir, this);
    xKeyPassphrase->LoadP([this] {
        if (edMqttKeyPassphrase->text().isEmpty() && !xKeyPassphrase->sPassphraseF().isEmpty())
            edMqttKeyPassphrase->setText(xKeyPassphrase->sPassphraseF());
    });
}

void TfmMain::FormDestroy()
{
    if (fMainDestroyed_)
        return;
    fMainDestroyed_ = true;
    TfmVxMainTnaFly::FormDestroy();
    xHotkey_.reset();
    if (xPassword)
        xPassword->SaveP(edMqttPassword->text(), true);
    // Before the store answered it may hold another passphrase than the empty field.
    if (xKeyPassphrase && xKeyPassphrase->fLoadedF())
        xKeyPassphrase->SaveP(edMqttKeyPassphrase->text(), true);
    OptionsSaveP();
    xConf.reset();
    xAudit_.reset();
    if (xIniGlobal == xIni)
        xIniGlobal = nullptr;
    delete xIni;
    xIni = nullptr;
}

void TfmMain::tmInitTimer()
{
    TfmVxMainTnaFly::tmInitTimer();
    if (TfrVxMqttGui* xFr = frMqtt.data())
        xFr->ConnectP();
    KeystrokeMsApplyP();
}

void TfmMain::AppMinimizeP(QObject* Sender)
{
    TfmVxMainTnaFly::AppMinimizeP(Sender);
    if (xConf)
        xConf->SaveP();
    OptionsSaveP();
    if (xPassword)
        xPassword->SaveP(edMqttPassword->text());
    if (xKeyPassphrase && xKeyPassphrase->fLoadedF())
        xKeyPassphrase->SaveP(edMqttKeyPassphrase->text());
}

void TfmMain::LogP(const QString& sIn)
{
    // Every line of the program ends in the protocol of the MQTT frame; none while the frame
    // is being destroyed.
    if (TfrVxMqttGui* xFr = frMqtt.data(); xFr != nullptr && !xFr->fDestroyingF())
        xFr->LogP(sIn);
}

void TfmMain::edMqttConfigChange()
{
    MqttConfigApplyP();
}

std::function<TMqttLinkSettings()> TfmMain::xLinkSettingsSourceF()
{
    return xIniLinkSettingsSourceF(u"Main"_s, [] {
        return fmMain != nullptr && fmMain->edMqttKeyPassphrase != nullptr ? fmMain->edMqttKeyPassphrase->text()
                                                                           : QString();
    });
}

TMqttLinkSettings TfmMain::MqttLinkOfPageF() const
{
    TMqttLinkSettings x;
    x.fTls = cbxMqttTls->isChecked();
    x.sCaFile = edMqttCaFile->text().trimmed();
    x.sCertFile = edMqttCertFile->text().trimmed();
    x.sKeyFile = edMqttKeyFile->text().trimmed();
    x.fV311 = cbMqttLevel->currentIndex() == 1;
    return x;
}

void TfmMain::MqttLinkShowP()
{
    const bool fTls = cbxMqttTls->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{lbMqttCaFile, edMqttCaFile, btnMqttCaFile, lbMqttCertFile,
                                                      edMqttCertFile, btnMqttCertFile, lbMqttKeyFile, edMqttKeyFile,
                                                      btnMqttKeyFile, lbMqttKeyPassphrase, edMqttKeyPassphrase})
        w->setEnabled(fTls);
    const QString sDefault = QString::number(iMqttDefaultPortF(fTls));
    lbMqttPortHint->setText(u"Default: "_s + sDefault);
    edMqttPort->setPlaceholderText(sDefault);
}

void TfmMain::MqttLinkChange()
{
    MqttLinkShowP();
    if (fLinkLoading_)
        return;
    // Written through at once: the link's source reads the INI file at every attempt, and the
    // program may end without an orderly close.
    if (xIni != nullptr && xConf) {
        try {
            MqttLinkSettingsWriteP(*xIni, xConf->sKeyBase, MqttLinkOfPageF());
        } catch (const Exception& e) {
            VxLogErrorP(u"Einstellungen der Broker-Verbindung nicht gespeichert: "_s + e.Message());
        }
    }
    MqttConfigApplyP();
}

void TfmMain::cbxMqttTlsClick()
{
    if (!fLinkLoading_) {
        // A port that is still the other way's default follows; one the user chose stays.
        const bool fTls = cbxMqttTls->isChecked();
        if (edMqttPort->text().trimmed() == QString::number(iMqttDefaultPortF(!fTls)))
            edMqttPort->setText(QString::number(iMqttDefaultPortF(fTls)));
    }
    MqttLinkChange();
}

void TfmMain::MqttPickFileP(QLineEdit* ed, const QString& sCaption, const QString& sFilter)
{
    const QString sFile = OnPickFile ? OnPickFile(sCaption, sFilter, ed->text())
                                     : QFileDialog::getOpenFileName(this, sCaption, ed->text(), sFilter);
    if (!sFile.isEmpty())
        ed->setText(QDir::toNativeSeparators(sFile));
}

void TfmMain::edKeystrokeMsChange()
{
    KeystrokeMsApplyP();
}

void TfmMain::MqttConfigApplyP()
{
    TfrVxMqttGui* xFr = frMqtt.data();
    if (xFr == nullptr || xFr->xMqtt == nullptr)
        return;
    xFr->xMqtt->SetHost(edMqttServer->text());
    // Anything that is no port number, also a number out of range while the user is still
    // typing, connects to the default port.
    bool fOk = false;
    int iPort = edMqttPort->text().toInt(&fOk);
    if (!fOk || iPort < 1 || iPort > 65535)
        iPort = iMqttDefaultPortF(cbxMqttTls->isChecked());
    xFr->xMqtt->SetPort(iPort);
    if (!fMacApplyF())
        return;
    xFr->DisconnectP();
    xFr->ConnectP();
}

bool TfmMain::fMacApplyF()
{
    TfrVxMqttGui* xFr = frMqtt.data();
    if (xFr == nullptr || xFr->xMqtt == nullptr)
        return false;
    // The edit refuses such characters, a settings file may still bring them: "+" would type the
    // readings of every instrument. The MAC is dropped, and then learned again.
    if (const QString sMac = edToken2nd->text(); !fMacUsableF(sMac)) {
        const QString sWhy =
            u"MAC Messmittel verworfen, / + # und Steuerzeichen sind nicht erlaubt: "_s + sMeasVisibleF(sMac);
        VxLogErrorP(sWhy);
        MeasStatusP(sWhy);
        edToken2nd->setText(QString()); // its change event applies the empty MAC
        return false;
    }
    xFr->SetBaseTopic(edBaseTopic1st->text() + u'/' + edToken2nd->text());
    return true;
}

void TfmMain::edToken2ndChange()
{
    fMacApplyF();
}

void TfmMain::KeystrokeMsApplyP()
{
    bool fOk = false;
    const int iMs = edKeystrokeMs->text().toInt(&fOk);
    // A negative time would make every typing fail.
    iKeystrokeMs = fOk && iMs > 0 ? iMs : 0;
}

void TfmMain::BaseTopicUndefinedP(const QString& sTopic)
{
    const std::optional<QString> Mac = MacFromTopicF(sTopic, edBaseTopic1st->text());
    if (!Mac)
        return;
    // Its change event moves the subscriptions to the instrument's topics on this connection.
    edToken2nd->setText(*Mac);
}

QString TfmMain::sMeasMacF() const
{
    return edToken2nd->text();
}

bool TfmMain::fMeasToKeysF() const
{
    return cbxResToKey->isChecked();
}

TReadingRules TfmMain::MeasRulesF() const
{
    return TReadingRules{cbxMeasConvert->isChecked(), cbxMeasText->isChecked(), eKeyAfterF(), QLocale()};
}

TReadingPace TfmMain::MeasPaceF() const
{
    return TReadingPace{iMsOfEditF(edKeyDelayMs, 1000), iMsOfEditF(edKeyAfterPauseMs, 5000)};
}

int TfmMain::iMeasAnswerMsF() const
{
    return iMsOfEditF(edAnswerS, 600) * 1000;
}

QString TfmMain::sMeasTargetF() const
{
    if (OnMeasTarget)
        return OnMeasTarget();
    return xDesktopWay_ != nullptr ? xDesktopWay_->sTargetWindowF() : QString();
}

void TfmMain::MeasOutcomeP(const TReadingOutcome& x)
{
    switch (x.eFate) {
    case TReadingFate::Typed:
        MeasStatusP(x.sTyped);
        break;
    case TReadingFate::Refused:
        VxLogP(x.sReason);
        MeasStatusP(x.sReason);
        TNAStateP(TTNAState::tsError);
        FlyOutP(x.sReason);
        break;
    case TReadingFate::OwnWindow:
        VxLogP(TfrVxMqttGui::sOwnWindowText);
        MeasStatusP(TfrVxMqttGui::sOwnWindowText);
        break;
    case TReadingFate::NoAnswer:
        VxLogErrorP(x.sReason);
        MeasStatusP(x.sReason);
        TNAStateP(TTNAState::tsError);
        FlyOutP(x.sReason);
        break;
    case TReadingFate::Retained:
    case TReadingFate::TypingOff:
    case TReadingFate::Requested:
        break;
    }
    if (x.fLate)
        VxLogP(u"Messwert %1 s nach der Anforderung eingetroffen, nach Ablauf der Wartezeit"_s.arg(
            QLocale().toString(x.iSinceRequestMs / 1000.0, 'f', 1)));
    AuditP(x);
}

void TfmMain::AuditP(const TReadingOutcome& x)
{
    // After the keys: the file never delays a reading. Its failure costs the line, with a log
    // and status line once until it works again.
    if (xAudit_ == nullptr)
        return;
    try {
        xAudit_->WriteP(x);
        if (fAuditFailed_) {
            fAuditFailed_ = false;
            VxLogP(u"Protokolldatei wird wieder geschrieben: "_s + xAudit_->sPathF(x.xAt.date()));
        }
    } catch (const Exception& e) {
        if (!fAuditFailed_) {
            fAuditFailed_ = true;
            const QString sLine = u"Protokolldatei nicht geschrieben: "_s + e.Message();
            VxLogErrorP(sLine);
            MeasStatusP(sLine);
        }
    }
}

void TfmMain::FlyOutP(const QString& sText)
{
    if (fmFly != nullptr)
        fmFly->AddShowP(sText);
}

TKeyAfter TfmMain::eKeyAfterF() const
{
    const int i = cbKeyAfter->currentIndex();
    return i >= 0 && i < static_cast<int>(std::size(KeysAfter)) ? KeysAfter[i] : TKeyAfter::None;
}

void TfmMain::SetKeyAfterP(TKeyAfter eKey)
{
    const auto* x = std::find(std::begin(KeysAfter), std::end(KeysAfter), eKey);
    cbKeyAfter->setCurrentIndex(static_cast<int>(x - std::begin(KeysAfter)));
}

void TfmMain::cbKeyAfterChange()
{
    const bool fEnter = eKeyAfterF() == TKeyAfter::Enter;
    if (cbxResAddCr->isChecked() != fEnter)
        cbxResAddCr->setChecked(fEnter);
}

void TfmMain::cbxResAddCrClick()
{
    // Ticked means Enter, as in earlier versions; unticked turns Enter off and leaves Tab.
    if (cbxResAddCr->isChecked())
        SetKeyAfterP(TKeyAfter::Enter);
    else if (eKeyAfterF() == TKeyAfter::Enter)
        SetKeyAfterP(TKeyAfter::None);
}

void TfmMain::cbPaceChange()
{
    const int i = cbPace->currentIndex();
    if (i < 0 || i >= static_cast<int>(std::size(PacePresets)))
        return;
    fPaceSetting_ = true;
    edKeyDelayMs->setText(QString::number(PacePresets[i].iKeyDelayMs));
    edKeyAfterPauseMs->setText(QString::number(PacePresets[i].iKeyAfterPauseMs));
    fPaceSetting_ = false;
}

void TfmMain::edPaceChange()
{
    if (fPaceSetting_)
        return;
    const TReadingPace Pace = MeasPaceF();
    int iPreset = static_cast<int>(std::size(PacePresets)); // "Eigene Werte"
    for (int i = 0; i < static_cast<int>(std::size(PacePresets)); ++i)
        if (PacePresets[i].iKeyDelayMs == Pace.iKeyDelayMs && PacePresets[i].iKeyAfterPauseMs == Pace.iKeyAfterPauseMs)
            iPreset = i;
    cbPace->setCurrentIndex(iPreset);
}

void TfmMain::cbxAuditClick()
{
    fAuditFailed_ = false;
    if (cbxAudit->isChecked())
        xAudit_ = std::make_unique<TAuditFile>(sDataDir);
    else
        xAudit_.reset();
}

void TfmMain::OptionsLoadP()
{
    if (xIni == nullptr || !xConf)
        return;
    // The broker link as the link itself reads it; its complaints (a value neither 0 nor 1, a
    // missing file) are logged by the link's source at the first attempt.
    QStringList Complaints;
    const TMqttLinkSettings xLink = xMqttLinkSettingsReadF(*xIni, xConf->sKeyBase, Complaints);
    fLinkLoading_ = true;
    cbxMqttTls->setChecked(xLink.fTls);
    edMqttCaFile->setText(xLink.sCaFile);
    edMqttCertFile->setText(xLink.sCertFile);
    edMqttKeyFile->setText(xLink.sKeyFile);
    cbMqttLevel->setCurrentIndex(xLink.fV311 ? 1 : 0);
    fLinkLoading_ = false;
    MqttLinkShowP();

    const QString sName = xIni->sReadStringF(xConf->sKeyBase, u"cbKeyAfter"_s, QString());
    if (sName.isEmpty())
        return; // earlier versions: cbxResAddCr has set the key already
    if (const std::optional<TKeyAfter> eKey = KeyAfterFromNameF(sName))
        SetKeyAfterP(*eKey);
    else
        VxLogErrorP(u"Taste nach Messwert in den Einstellungen unbekannt (%1), es bleibt bei „%2“"_s.arg(
            sMeasVisibleF(sName), cbKeyAfter->currentText()));
}

void TfmMain::OptionsSaveP()
{
    if (xIni == nullptr || !xConf)
        return;
    try {
        xIni->WriteStringP(xConf->sKeyBase, u"cbKeyAfter"_s, sKeyAfterNameF(eKeyAfterF()));
    } catch (const Exception& e) {
        VxLogErrorP(u"Taste nach Messwert nicht gespeichert: "_s + e.Message());
    }
    try {
        MqttLinkSettingsWriteP(*xIni, xConf->sKeyBase, MqttLinkOfPageF());
    } catch (const Exception& e) {
        VxLogErrorP(u"Einstellungen der Broker-Verbindung nicht gespeichert: "_s + e.Message());
    }
}

bool TfmMain::fOwnWindowActiveF() const
{
    return QApplication::activeWindow() == this;
}

void TfmMain::MeasBlinkP()
{
    BlinkP();
}

void TfmMain::MeasStatusP(const QString& sText)
{
    sStatus_ = sText;
    fStatusStale_ = true;
    if (edStat->isVisible())
        StatusShowP();
}

void TfmMain::StatusShowP()
{
    if (!std::exchange(fStatusStale_, false))
        return;
    edStat->setText(sStatus_);
    // A line longer than the window shows its beginning (the subject), not its end.
    edStat->setCursorPosition(0);
}

void TfmMain::showEvent(QShowEvent* xEvent)
{
    TfmVxMainTnaFly::showEvent(xEvent);
    StatusShowP();
}
