#pragma once
// A desktop way for tests: a name, the typing backend the test hands in (or none), no key source
// (with the reason the test gives), the hotkey source the test makes (none by default, with the
// same reason), and records of what the program asks of a way that needs the user's approval
// (asked again, restore tokens handed in). The test makes the way report a later state with
// ChangeStateP.

#include "platform/DesktopWay.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>

class TFakeDesktopWay final : public TDesktopWay
{
public:
    explicit TFakeDesktopWay(QString sName = QStringLiteral("Testweg"), std::shared_ptr<TKeyInjector> xInjector = {})
        : sName_(std::move(sName)), xInjector_(std::move(xInjector))
    {
    }

    QString sNameF() const override { return sName_; }
    std::shared_ptr<TKeyInjector> xInjectorF() override { return xInjector_; }
    std::unique_ptr<QObject> xKeySourceF(TKeyProc, QString& sWhyNot) override
    {
        sWhyNot = sNoKeySource_;
        return nullptr;
    }
    std::unique_ptr<THotkeySource> xHotkeySourceF(const QString& sId, const QString& sDescription) override
    {
        HotkeysAsked << sId + u'|' + sDescription;
        if (MakeHotkeySource_)
            return MakeHotkeySource_();
        return std::make_unique<TNoHotkeySource>(sNoKeySource_);
    }
    bool fAsksApprovalF() const override { return fAsksApproval_; }
    void AskAgainP() override { ++iAskedAgain; }
    void SetRestoreTokenP(const QString& sToken) override { TokensIn << sToken; }

    void SetAsksApprovalP(bool fAsks) { fAsksApproval_ = fAsks; }
    void SetNoKeySourceP(const QString& sWhyNot) { sNoKeySource_ = sWhyNot; }
    void SetHotkeySourceP(std::function<std::unique_ptr<THotkeySource>()> MakeSource)
    {
        MakeHotkeySource_ = std::move(MakeSource);
    }
    void ChangeStateP(const QString& sLine) const { StateChangedP(sLine); }

    int iAskedAgain = 0;
    QStringList TokensIn;
    // "id|description" of every hotkey source asked for.
    QStringList HotkeysAsked;

private:
    QString sName_;
    std::shared_ptr<TKeyInjector> xInjector_;
    bool fAsksApproval_ = false;
    QString sNoKeySource_;
    std::function<std::unique_ptr<THotkeySource>()> MakeHotkeySource_;
};
