#include "app/OptionsPage.h"

#include "Vx/keyboard/VxKeyboardHotkey.h"
#include "Vx/mqtt/VxMqttMeas.h"
#include "app/SecretStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>
#include <algorithm>
#include <limits>

using namespace Qt::Literals::StringLiterals;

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

// A number field as the program takes it while the user types: no number is 0.
int iNumberOfEditF(const QLineEdit* ed, int iMax)
{
    bool fOk = false;
    const int i = ed->text().trimmed().toInt(&fOk);
    return fOk ? std::clamp(i, 0, iMax) : 0;
}

} // namespace

TOptionsPage::TOptionsPage(QCheckBox* cbxMinimize_, QWidget* xParent) : QWidget(xParent), cbxMinimize(cbxMinimize_)
{
    setObjectName(u"pnlOptions"_s);
    const QFont xFont = window()->font();
    auto* xPage = new QGridLayout(this);
    xPage->setContentsMargins(6, 4, 6, 4);
    cbxMinimize->setParent(this);
    xPage->addWidget(cbxMinimize, 0, 0, 1, 2);
    // Two columns of groups, each filled from the top.
    auto* xLeft = new QVBoxLayout();
    auto* xRight = new QVBoxLayout();
    xPage->addLayout(xLeft, 1, 0);
    xPage->addLayout(xRight, 1, 1);

    // The broker.
    gbxBroker = xGroupF(this, u"gbxBroker"_s, u"MQTT-Broker"_s);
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
    edMqttUser = xEditF(gbxBroker, u"edMqttUser"_s, TStationSettings().sUser, 16);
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
    const auto xFileRowF = [this, &xFont](QLabel*& lb, QLineEdit*& ed, QToolButton*& btn, const QString& sName,
                                          const QString& sCaption, const QString& sFilter) {
        lb = xLabelF(gbxBroker, u"lb"_s + sName, sCaption);
        ed = xEditF(gbxBroker, u"ed"_s + sName, QString(), 16);
        btn = new QToolButton(gbxBroker);
        btn->setObjectName(u"btn"_s + sName);
        btn->setFont(xFont);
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
    cbMqttLevel->setFont(xFont);
    cbMqttLevel->addItems({u"MQTT 3.1"_s, u"MQTT 3.1.1"_s});
    cbMqttLevel->setToolTip(u"MQTT 3.1.1 für Broker, die MQTT 3.1 nicht mehr annehmen."_s);
    frmBroker->addRow(lbMqttLevel, cbMqttLevel);
    xLeft->addWidget(gbxBroker);

    // The instrument and its requests.
    gbxInstrument = xGroupF(this, u"gbxInstrument"_s, u"Messmittel"_s);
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
    frVxKeyboardHotkeyMeas->setFont(xFont);
    frVxKeyboardHotkeyMeas->edHotkey->setFont(xFont);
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
    edAnswerS->setValidator(new QIntValidator(0, iAnswerSMax, edAnswerS));
    edAnswerS->setToolTip(u"Kommt auf eine Anforderung so lange kein Messwert, meldet das Programm es. 0: nie"_s);
    frmInstrument->addRow(lbAnswerS, edAnswerS);
    xLeft->addWidget(gbxInstrument);

    // What a reading types.
    gbxReading = xGroupF(this, u"gbxReading"_s, u"Messwert"_s);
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
    cbKeyAfter->setFont(xFont);
    for (const TKeyAfter eKey : KeysAfter)
        cbKeyAfter->addItem(sKeyAfterCaptionF(eKey));
    cbKeyAfter->setCurrentIndex(2);
    frmReading->addRow(lbKeyAfter, cbKeyAfter);
    // Kept beside the combo box for the settings file: "Nach Messwert Eingabetaste senden" of
    // earlier versions of the program, written as the combo box says.
    cbxResAddCr = xCheckF(gbxReading, u"cbxResAddCr"_s, u"Nach Messwert Eingabetaste senden"_s, false);
    cbxResAddCr->hide();
    lbPace = xLabelF(gbxReading, u"lbPace"_s, u"Tipptempo"_s);
    cbPace = new QComboBox(gbxReading);
    cbPace->setObjectName(u"cbPace"_s);
    cbPace->setFont(xFont);
    for (const TPacePreset& x : PacePresets)
        cbPace->addItem(QString::fromUtf16(x.sCaption));
    cbPace->addItem(QString::fromUtf16(sPaceOwn));
    cbPace->setToolTip(u"Fernzugriff, Citrix, virtuelle Maschinen und Formulare im Browser verlieren Tasten, "
                       u"die alle auf einmal kommen."_s);
    frmReading->addRow(lbPace, cbPace);
    lbKeyDelayMs = xLabelF(gbxReading, u"lbKeyDelayMs"_s, u"Pause zwischen Tasten [ms]"_s);
    edKeyDelayMs = xEditF(gbxReading, u"edKeyDelayMs"_s, u"0"_s, 4);
    edKeyDelayMs->setMaximumWidth(edKeyDelayMs->minimumWidth());
    edKeyDelayMs->setValidator(new QIntValidator(0, iKeyDelayMsMax, edKeyDelayMs));
    frmReading->addRow(lbKeyDelayMs, edKeyDelayMs);
    lbKeyAfterPauseMs = xLabelF(gbxReading, u"lbKeyAfterPauseMs"_s, u"Pause vor Taste nach Messwert [ms]"_s);
    edKeyAfterPauseMs = xEditF(gbxReading, u"edKeyAfterPauseMs"_s, u"0"_s, 4);
    edKeyAfterPauseMs->setMaximumWidth(edKeyAfterPauseMs->minimumWidth());
    edKeyAfterPauseMs->setValidator(new QIntValidator(0, iKeyAfterPauseMsMax, edKeyAfterPauseMs));
    frmReading->addRow(lbKeyAfterPauseMs, edKeyAfterPauseMs);
    xRight->addWidget(gbxReading);

    // The audit file.
    gbxAudit = xGroupF(this, u"gbxAudit"_s, u"Nachweis"_s);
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

    edKeystrokeMs = xEditF(this, u"edKeystrokeMs"_s, u"0"_s);
    edKeystrokeMs->hide();
    lbKeystrokeMs = xLabelF(this, u"lbKeystrokeMs"_s, u"Tastendruck [ms]"_s);
    lbKeystrokeMs->hide();

    // The page keeps its own fields in step; the main window connects to what the options do.
    connect(cbxMqttTls, &QCheckBox::toggled, this, [this] { cbxMqttTlsClick(); });
    for (QLineEdit* ed : {edMqttCaFile, edMqttCertFile, edMqttKeyFile})
        connect(ed, &QLineEdit::textChanged, this, [this] { MqttLinkChange(); });
    connect(cbMqttLevel, &QComboBox::currentIndexChanged, this, [this] { MqttLinkChange(); });
    connect(cbKeyAfter, &QComboBox::currentIndexChanged, this, [this] { cbKeyAfterChange(); });
    connect(cbxResAddCr, &QCheckBox::toggled, this, [this] { cbxResAddCrClick(); });
    connect(cbPace, &QComboBox::activated, this, [this] { cbPaceChange(); });
    for (QLineEdit* ed : {edKeyDelayMs, edKeyAfterPauseMs})
        connect(ed, &QLineEdit::textChanged, this, [this] { edPaceChange(); });
    MqttLinkShowP();
}

void TOptionsPage::TabOrderP()
{
    QWidget* const TabOrder[] = {cbxMinimize,         edMqttServer,      edMqttPort,
                                 edMqttUser,          edMqttPassword,    cbxMqttTls,
                                 edMqttCaFile,        btnMqttCaFile,     edMqttCertFile,
                                 btnMqttCertFile,     edMqttKeyFile,     btnMqttKeyFile,
                                 edMqttKeyPassphrase, cbMqttLevel,       edBaseTopic1st,
                                 edToken2nd,          cbxHotkeyMeas,     frVxKeyboardHotkeyMeas->edHotkey,
                                 edAnswerS,           cbxResToKey,       cbxMeasConvert,
                                 cbxMeasText,         cbKeyAfter,        cbPace,
                                 edKeyDelayMs,        edKeyAfterPauseMs, cbxAudit};
    for (std::size_t i = 1; i < std::size(TabOrder); ++i)
        setTabOrder(TabOrder[i - 1], TabOrder[i]);
}

void TOptionsPage::ShowP(const TStationSettings& x)
{
    // In the order the settings store of earlier versions loaded the fields, so that the change
    // events see the same page on their way.
    edBaseTopic1st->setText(x.sBaseTopic);
    edToken2nd->setText(x.sMac);
    edMqttServer->setText(x.sServer);
    edMqttPort->setText(x.iPort > 0 ? QString::number(x.iPort) : QString());
    cbxResToKey->setChecked(x.fResToKey);
    cbxResAddCr->setChecked(x.eKeyAfter == TKeyAfter::Enter);
    cbxHotkeyMeas->setChecked(x.fHotkeyMeas);
    cbxMeasConvert->setChecked(x.fMeasConvert);
    edKeystrokeMs->setText(QString::number(x.iKeystrokeMs));
    frVxKeyboardHotkeyMeas->edHotkey->setText(x.sHotkey);
    edMqttUser->setText(x.sUser);
    cbxMeasText->setChecked(x.fMeasText);
    edKeyDelayMs->setText(QString::number(x.iKeyDelayMs));
    edKeyAfterPauseMs->setText(QString::number(x.iKeyAfterPauseMs));
    edAnswerS->setText(QString::number(x.iAnswerS));
    cbxAudit->setChecked(x.fAudit);

    fLinkLoading_ = true;
    cbxMqttTls->setChecked(x.Link.fTls);
    edMqttCaFile->setText(x.Link.sCaFile);
    edMqttCertFile->setText(x.Link.sCertFile);
    edMqttKeyFile->setText(x.Link.sKeyFile);
    cbMqttLevel->setCurrentIndex(x.Link.fV311 ? 1 : 0);
    fLinkLoading_ = false;
    MqttLinkShowP();
    SetKeyAfterP(x.eKeyAfter);
}

void TOptionsPage::TakeP(TStationSettings& x) const
{
    x.sBaseTopic = edBaseTopic1st->text();
    x.sMac = edToken2nd->text();
    x.sServer = edMqttServer->text();
    bool fOk = false;
    const int iPort = edMqttPort->text().toInt(&fOk);
    x.iPort = fOk && iPort >= 1 && iPort <= iPortMax ? iPort : 0;
    x.sUser = edMqttUser->text();
    x.Link = LinkF();
    x.fHotkeyMeas = cbxHotkeyMeas->isChecked();
    x.sHotkey = frVxKeyboardHotkeyMeas->edHotkey->text();
    x.iAnswerS = iNumberOfEditF(edAnswerS, iAnswerSMax);
    x.fResToKey = cbxResToKey->isChecked();
    x.fMeasConvert = cbxMeasConvert->isChecked();
    x.fMeasText = cbxMeasText->isChecked();
    x.eKeyAfter = eKeyAfterF();
    x.iKeyDelayMs = iNumberOfEditF(edKeyDelayMs, iKeyDelayMsMax);
    x.iKeyAfterPauseMs = iNumberOfEditF(edKeyAfterPauseMs, iKeyAfterPauseMsMax);
    x.iKeystrokeMs = iNumberOfEditF(edKeystrokeMs, std::numeric_limits<int>::max());
    x.fAudit = cbxAudit->isChecked();
}

TMqttLinkSettings TOptionsPage::LinkF() const
{
    TMqttLinkSettings x;
    x.fTls = cbxMqttTls->isChecked();
    x.sCaFile = edMqttCaFile->text().trimmed();
    x.sCertFile = edMqttCertFile->text().trimmed();
    x.sKeyFile = edMqttKeyFile->text().trimmed();
    x.fV311 = cbMqttLevel->currentIndex() == 1;
    return x;
}

void TOptionsPage::MqttLinkShowP()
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

void TOptionsPage::cbxMqttTlsClick()
{
    if (!fLinkLoading_) {
        // A port that is still the other way's default follows; one the user chose stays.
        const bool fTls = cbxMqttTls->isChecked();
        if (edMqttPort->text().trimmed() == QString::number(iMqttDefaultPortF(!fTls)))
            edMqttPort->setText(QString::number(iMqttDefaultPortF(fTls)));
    }
    MqttLinkChange();
}

void TOptionsPage::MqttLinkChange()
{
    MqttLinkShowP();
    if (!fLinkLoading_)
        Q_EMIT LinkChanged();
}

void TOptionsPage::MqttPickFileP(QLineEdit* ed, const QString& sCaption, const QString& sFilter)
{
    const QString sFile = OnPickFile ? OnPickFile(sCaption, sFilter, ed->text())
                                     : QFileDialog::getOpenFileName(this, sCaption, ed->text(), sFilter);
    if (!sFile.isEmpty())
        ed->setText(QDir::toNativeSeparators(sFile));
}

TKeyAfter TOptionsPage::eKeyAfterF() const
{
    const int i = cbKeyAfter->currentIndex();
    return i >= 0 && i < static_cast<int>(std::size(KeysAfter)) ? KeysAfter[i] : TKeyAfter::None;
}

void TOptionsPage::SetKeyAfterP(TKeyAfter eKey)
{
    const auto* x = std::find(std::begin(KeysAfter), std::end(KeysAfter), eKey);
    cbKeyAfter->setCurrentIndex(static_cast<int>(x - std::begin(KeysAfter)));
}

void TOptionsPage::cbKeyAfterChange()
{
    const bool fEnter = eKeyAfterF() == TKeyAfter::Enter;
    if (cbxResAddCr->isChecked() != fEnter)
        cbxResAddCr->setChecked(fEnter);
}

void TOptionsPage::cbxResAddCrClick()
{
    // Ticked means Enter, as in earlier versions; unticked turns Enter off and leaves Tab.
    if (cbxResAddCr->isChecked())
        SetKeyAfterP(TKeyAfter::Enter);
    else if (eKeyAfterF() == TKeyAfter::Enter)
        SetKeyAfterP(TKeyAfter::None);
}

void TOptionsPage::cbPaceChange()
{
    const int i = cbPace->currentIndex();
    if (i < 0 || i >= static_cast<int>(std::size(PacePresets)))
        return;
    fPaceSetting_ = true;
    edKeyDelayMs->setText(QString::number(PacePresets[i].iKeyDelayMs));
    edKeyAfterPauseMs->setText(QString::number(PacePresets[i].iKeyAfterPauseMs));
    fPaceSetting_ = false;
}

void TOptionsPage::edPaceChange()
{
    if (fPaceSetting_)
        return;
    const int iKeyDelayMs = iNumberOfEditF(edKeyDelayMs, iKeyDelayMsMax);
    const int iKeyAfterPauseMs = iNumberOfEditF(edKeyAfterPauseMs, iKeyAfterPauseMsMax);
    int iPreset = static_cast<int>(std::size(PacePresets)); // "Eigene Werte"
    for (int i = 0; i < static_cast<int>(std::size(PacePresets)); ++i)
        if (PacePresets[i].iKeyDelayMs == iKeyDelayMs && PacePresets[i].iKeyAfterPauseMs == iKeyAfterPauseMs)
            iPreset = i;
    cbPace->setCurrentIndex(iPreset);
}
