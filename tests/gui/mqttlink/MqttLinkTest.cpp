// The link settings of the MQTT panel: TLS, certificate files and protocol level read from the
// INI file (bad values logged, never taken for something else), written back without the
// passphrase, and handed to the client before every attempt, reconnects included.

#include "Vx/GUI/VxIniGui.h"
#include "Vx/mqtt/VxMqttGuiBase.h"
#include "platform/fake/FakeTransport.h"
#include "platform/fake/VirtualClock.h"
#include "platform/ini/IniFile.h"
#include "tests/support/TestGlue.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using ::testing::IsEmpty;

namespace {

class MqttLinkSettings : public ::testing::Test
{
protected:
    // An INI file with sText, and what it reads as.
    TMqttLinkSettings xReadF(const QString& sText, QStringList& Complaints)
    {
        const QString sPath = xDir.filePath(u"t.ini"_s);
        QFile xFile(sPath);
        EXPECT_TRUE(xFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        xFile.write(sText.toUtf8());
        xFile.close();
        TIniFile xIni(sPath);
        return xMqttLinkSettingsReadF(xIni, u"Main"_s, Complaints);
    }

    QTemporaryDir xDir;
};

TEST_F(MqttLinkSettings, ReadFromTheIniWithBadValuesLogged)
{
    const QString sCa = xDir.filePath(u"ca.crt"_s);
    QFile xCa(sCa);
    ASSERT_TRUE(xCa.open(QIODevice::WriteOnly));
    xCa.close();
    struct TCase
    {
        const char* sName;
        QString sIni;
        TMqttLinkSettings xExpected;
        QString sComplaint; // empty: none
    };
    const TCase Cases[] = {
        {"nothing set: plain MQTT 3.1", u"[Main]\nedMqttServer=broker\n"_s, {}, QString()},
        {"TLS with a CA file and 3.1.1",
         u"[Main]\ncbxMqttTls=1\nedMqttCaFile=%1\ncbxMqttV311=1\n"_s.arg(sCa),
         {true, sCa, QString(), QString(), QString(), true},
         QString()},
        {"a switch that is no 0 or 1 is off",
         u"[Main]\ncbxMqttTls=ja\n"_s,
         {},
         u"Einstellung [Main] cbxMqttTls=\"ja\" ist weder 0 noch 1; sie gilt als aus"_s},
        {"a missing file is kept and said",
         u"[Main]\ncbxMqttTls=1\nedMqttCertFile=/no/such.crt\n"_s,
         {true, QString(), u"/no/such.crt"_s, QString(), QString(), false},
         u"Einstellung [Main] edMqttCertFile: die Datei \"/no/such.crt\" gibt es nicht"_s},
        {"another section does not count", u"[Other]\ncbxMqttTls=1\n"_s, {}, QString()},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.sName);
        QStringList Complaints;
        EXPECT_EQ(xReadF(c.sIni, Complaints), c.xExpected);
        if (c.sComplaint.isEmpty()) {
            EXPECT_THAT(Complaints, IsEmpty());
        } else {
            EXPECT_EQ(Complaints, QStringList{c.sComplaint});
        }
    }
}

TEST_F(MqttLinkSettings, WrittenBackWithoutThePassphrase)
{
    const QString sPath = xDir.filePath(u"w.ini"_s);
    const TMqttLinkSettings x{true, u"/etc/ca.crt"_s, u"/home/c.crt"_s, u"/home/c.key"_s, u"geheim"_s, true};
    {
        TIniFile xIni(sPath);
        xIni.WriteStringP(u"Main"_s, u"edMqttServer"_s, u"broker"_s);
        MqttLinkSettingsWriteP(xIni, u"Main"_s, x);
    }
    QFile xFile(sPath);
    ASSERT_TRUE(xFile.open(QIODevice::ReadOnly));
    const QByteArray xText = xFile.readAll();
    EXPECT_FALSE(xText.contains("geheim")) << xText.toStdString();
    EXPECT_TRUE(xText.contains("edMqttServer=broker")) << xText.toStdString();
    TIniFile xIni(sPath);
    QStringList Complaints;
    TMqttLinkSettings xBack = xMqttLinkSettingsReadF(xIni, u"Main"_s, Complaints);
    xBack.sKeyPassphrase = x.sKeyPassphrase;
    EXPECT_EQ(xBack, x);
}

TEST_F(MqttLinkSettings, ProgramSourceLogsABadValueOnceAndAddsThePassphrase)
{
    const QString sPath = xDir.filePath(u"p.ini"_s);
    TIniFile xIni(sPath);
    xIni.WriteStringP(u"Main"_s, u"cbxMqttTls"_s, u"2"_s);
    TIniFile* xSaved = std::exchange(xIniGlobal, &xIni);
    TestGlue::ClearLogP();
    auto Source = xIniLinkSettingsSourceF(u"Main"_s, [] { return u"geheim"_s; });
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Source(), (TMqttLinkSettings{false, {}, {}, {}, u"geheim"_s, false}));
    EXPECT_EQ(TestGlue::LogLinesF().size(), 1) << TestGlue::LogLinesF().join(u'\n').toStdString();
    // Mended, and broken again: said again.
    xIni.WriteStringP(u"Main"_s, u"cbxMqttTls"_s, u"1"_s);
    EXPECT_TRUE(Source().fTls);
    xIni.WriteStringP(u"Main"_s, u"cbxMqttTls"_s, u"2"_s);
    Source();
    EXPECT_EQ(TestGlue::LogLinesF().size(), 2);
    xIniGlobal = xSaved;
}

TEST(MqttLinkPort, DefaultPortFollowsTls)
{
    EXPECT_EQ(iMqttDefaultPortF(true), 8883);
    EXPECT_EQ(iMqttDefaultPortF(false), 1883);
}

class MqttLinkPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TfrVxMqttGuiBase::SetClientFactoryP([this](QObject* xOwner) {
            auto xLink = std::make_unique<TFakeTransport>(xClock);
            Link = xLink.get();
            return new TMQTTClient(xOwner, std::move(xLink), xClock.TimerFactoryF());
        });
        TfrVxMqttGuiBase::SetLinkSettingsSourceP([this] {
            ++iAsked;
            return Settings;
        });
        fr = TFrameVx::xCreateF<TfrVxMqttGuiBase>(nullptr);
    }
    void TearDown() override
    {
        delete std::exchange(fr, nullptr);
        TfrVxMqttGuiBase::SetClientFactoryP({});
        TfrVxMqttGuiBase::SetLinkSettingsSourceP({});
    }

    TVirtualClock xClock;
    TFakeTransport* Link = nullptr;
    TfrVxMqttGuiBase* fr = nullptr;
    TMqttLinkSettings Settings;
    int iAsked = 0;
};

TEST_F(MqttLinkPanel, EveryAttemptTakesTheCurrentSettings)
{
    QStringList Reported;
    fr->OnMqttReport = [&](QObject*, const QString& s, TMqttReportKind) { Reported.append(s); };
    Settings = {true, u"/ca.crt"_s, u"/c.crt"_s, u"/c.key"_s, QString(), true};
    fr->ConnectP();
    xClock.AdvanceP(100);
    ASSERT_EQ(Link->iConnectCallsF(), 1);
    TTransportOptions xExpected{true, u"/ca.crt"_s, u"/c.crt"_s, u"/c.key"_s, QString()};
    EXPECT_EQ(Link->LastOptionsF(), xExpected);
    EXPECT_EQ(fr->xMqtt->ProtocolLevel(), plMQTT311);

    // The passphrase arrives from the secret store after the first attempt failed for want of
    // it: the reconnect takes it without any action of the user.
    Settings.sKeyPassphrase = u"geheim"_s;
    Link->RefuseP({TTransportErrorKind::Settings, u"Der Schlüssel lässt sich nicht öffnen"_s});
    xClock.AdvanceP(6000);
    ASSERT_EQ(Link->iConnectCallsF(), 2);
    xExpected.sKeyPassphrase = u"geheim"_s;
    EXPECT_EQ(Link->LastOptionsF(), xExpected);
    // The refusal went to the log and to whoever shows a status line.
    ASSERT_EQ(Reported.size(), 1);
    EXPECT_TRUE(Reported.first().contains(u"Der Schlüssel lässt sich nicht öffnen"_s));
    EXPECT_TRUE(fr->mmo->toPlainText().contains(Reported.first()));

    // Switched off: the files stay in the settings but are not handed on.
    Settings.fTls = false;
    Settings.fV311 = false;
    Link->RefuseP();
    xClock.AdvanceP(6000);
    ASSERT_EQ(Link->iConnectCallsF(), 3);
    EXPECT_EQ(Link->LastOptionsF(), TTransportOptions{});
    EXPECT_EQ(fr->xMqtt->ProtocolLevel(), plMQTT31);
}

TEST(MqttLinkPanelFactory, PanelWithoutClientFactoryRefusesToBuildATransport)
{
    TfrVxMqttGuiBase::SetClientFactoryP({});
    EXPECT_ANY_THROW(delete TFrameVx::xCreateF<TfrVxMqttGuiBase>(nullptr));
}

} // namespace
