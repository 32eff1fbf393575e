#include "tests/e2e/support/E2eSway.h"

#include "tests/support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Windows are the nodes that belong to a client; workspaces and containers have no pid.
void CollectWindowsP(const QJsonObject& xNode, QList<TSwayWindow>& Windows)
{
    if (xNode.contains(u"pid"_s)) {
        TSwayWindow x;
        x.iPid = xNode.value(u"pid"_s).toInteger();
        x.sShell = xNode.value(u"shell"_s).toString();
        x.sTitle = xNode.value(u"name"_s).toString();
        x.sAppId = xNode.value(u"app_id"_s).toString();
        if (x.sAppId.isEmpty())
            x.sAppId = xNode.value(u"window_properties"_s).toObject().value(u"class"_s).toString();
        x.fFocused = xNode.value(u"focused"_s).toBool();
        Windows.append(x);
    }
    for (const char16_t* sChildren : {u"nodes", u"floating_nodes"})
        for (const QJsonValue& xChild : xNode.value(QString::fromUtf16(sChildren)).toArray())
            CollectWindowsP(xChild.toObject(), Windows);
}

} // namespace

TE2eSway::~TE2eSway()
{
    // The keyboard ends with its standard input.
    xKeyboard_.closeWriteChannel();
    TestSupport::StopProcessP(xKeyboard_);
}

bool TE2eSway::fInSwayF()
{
    return !qEnvironmentVariableIsEmpty("SWAYSOCK") && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

bool TE2eSway::fStartKeyboardF(const QString& sKeyboard, const QString& sLayout)
{
    const bool fStarted =
        TestSupport::fStartAndWaitForLineF(xKeyboard_, sKeyboard, {u"--layout"_s, sLayout}, u"ready"_s, 15000);
    sKeyboardOutput_ = xKeyboard_.property("tessaroOutput").toString();
    return fStarted;
}

bool TE2eSway::fTouchKeyboardF()
{
    sKeyboardOutput_ += QString::fromUtf8(xKeyboard_.readAll());
    const qsizetype iBefore = sKeyboardOutput_.count(u"touched\n"_s);
    xKeyboard_.write("touch\n");
    const bool fTouched = TestSupport::fWaitForF(
        [&] {
            sKeyboardOutput_ += QString::fromUtf8(xKeyboard_.readAll());
            return sKeyboardOutput_.count(u"touched\n"_s) > iBefore || xKeyboard_.state() == QProcess::NotRunning;
        },
        10000);
    if (!fTouched || sKeyboardOutput_.count(u"touched\n"_s) <= iBefore) {
        ADD_FAILURE() << "the seat's keyboard did not report the touch: " << sKeyboardOutput_.toStdString();
        return false;
    }
    return true;
}

QList<TSwayWindow> TE2eSway::WindowsF()
{
    const TestSupport::TRun xRun = TestSupport::RunF(u"swaymsg"_s, {u"-r"_s, u"-t"_s, u"get_tree"_s});
    QList<TSwayWindow> Windows;
    if (xRun.iExit != 0) {
        ADD_FAILURE() << "swaymsg -t get_tree: " << xRun.sErr.toStdString();
        return Windows;
    }
    CollectWindowsP(QJsonDocument::fromJson(xRun.sOut.toUtf8()).object(), Windows);
    return Windows;
}

TSwayWindow TE2eSway::WindowOfF(qint64 iPid)
{
    for (const TSwayWindow& x : WindowsF())
        if (x.iPid == iPid)
            return x;
    return {};
}

TSwayWindow TE2eSway::FocusedF()
{
    for (const TSwayWindow& x : WindowsF())
        if (x.fFocused)
            return x;
    return {};
}

bool TE2eSway::fFocusF(qint64 iPid)
{
    return TestSupport::fRunF(u"swaymsg"_s, {u"[pid=%1] focus"_s.arg(iPid)});
}

bool TE2eSway::fScreenshotF(const QString& sFile)
{
    return TestSupport::fRunF(u"grim"_s, {sFile});
}
