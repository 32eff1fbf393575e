// The layout check of the screenshot tests judged on small windows of one control each, made
// whole and made too small: a combo box narrower than its current text or than an item that can
// be chosen, a group box narrower than its title, a wrapped label with a word wider than itself
// or lower than its lines, a menu squeezed below its items. What the check reports is caught and
// compared with what each window should cost it.

#include "tests/support/WidgetLayoutCheck.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QWidget>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

// The failures the check reports while xJudge runs, not counted against this test.
QStringList FailuresOfF(const std::function<void()>& xJudge)
{
    testing::TestPartResultArray Results;
    {
        testing::ScopedFakeTestPartResultReporter xReporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &Results);
        xJudge();
    }
    QStringList Failures;
    for (int i = 0; i < Results.size(); ++i)
        Failures << QString::fromStdString(Results.GetTestPartResult(i).message());
    return Failures;
}

// Every expected text is in some failure, and every failure is one of those expected.
void ExpectFailuresP(const QStringList& Failures, const QStringList& Expected)
{
    for (const QString& sExpected : Expected) {
        EXPECT_TRUE(
            std::any_of(Failures.begin(), Failures.end(), [&](const QString& s) { return s.contains(sExpected); }))
            << "not reported: " << sExpected.toStdString() << "\nreported:\n"
            << Failures.join(u"\n---\n"_s).toStdString();
    }
    for (const QString& sFailure : Failures) {
        EXPECT_TRUE(
            std::any_of(Expected.begin(), Expected.end(), [&](const QString& s) { return sFailure.contains(s); }))
            << "reported beyond what the window costs: " << sFailure.toStdString();
    }
}

const QString sLongPace = u"Fernzugriff, Citrix (30 ms je Taste)"_s;

QComboBox* xComboF(QWidget* xHost, const QStringList& Items, int iCurrent, bool fEditable)
{
    auto* cb = new QComboBox(xHost);
    cb->setObjectName(u"cbPace"_s);
    cb->setEditable(fEditable);
    cb->addItems(Items);
    cb->setCurrentIndex(iCurrent);
    return cb;
}

// A width at which the combo box shows its longest item whole: what it asks for when it adjusts
// to its contents.
int iComboWholeWidthF(QComboBox* cb)
{
    cb->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return cb->sizeHint().width();
}

QLabel* xWrappedF(QWidget* xHost, const QString& sText)
{
    auto* lb = new QLabel(sText, xHost);
    lb->setObjectName(u"lbHint"_s);
    lb->setWordWrap(true);
    return lb;
}

struct TControlCase
{
    const char* sName;
    // places one control in the window, at the window's left top corner
    std::function<void(QWidget*)> PlaceP;
    QStringList Expected; // what the check reports; none for a whole window
};

TEST(LayoutCheck, FindsCutCaptionsOfComboBoxesGroupBoxesAndWrappedLabels)
{
    const TControlCase Cases[] = {
        {"combo box as wide as its longest item",
         [](QWidget* w) {
             auto* cb = xComboF(w, {u"keine"_s, sLongPace}, 0, false);
             cb->setGeometry(10, 10, iComboWholeWidthF(cb), cb->sizeHint().height());
         },
         {}},
        {"combo box narrower than its current text",
         [](QWidget* w) {
             auto* cb = xComboF(w, {u"keine"_s, sLongPace}, 1, false);
             cb->setGeometry(10, 10, 110, cb->sizeHint().height());
         },
         {u"combo box text cut: \"Fernzugriff, Citrix (30 ms je Taste)\" needs"_s}},
        {"combo box wide enough for its current text, not for another item",
         [](QWidget* w) {
             auto* cb = xComboF(w, {u"keine"_s, sLongPace}, 0, false);
             cb->setGeometry(10, 10, 110, cb->sizeHint().height());
         },
         {u"combo box item cut when chosen: \"Fernzugriff, Citrix (30 ms je Taste)\""_s}},
        {"editable combo box scrolls its text like an edit",
         [](QWidget* w) {
             auto* cb = xComboF(w, {u"/etc/tessaro/messplatz-7/broker-ca.pem"_s}, 0, true);
             cb->setGeometry(10, 10, 110, cb->sizeHint().height());
         },
         {}},
        {"group box wider than its title",
         [](QWidget* w) {
             auto* gb = new QGroupBox(u"Verbindung zum MQTT-Broker"_s, w);
             gb->setGeometry(10, 10, 300, 60);
         },
         {}},
        {"group box narrower than its title",
         [](QWidget* w) {
             auto* gb = new QGroupBox(u"Verbindung zum MQTT-Broker"_s, w);
             gb->setGeometry(10, 10, 90, 60);
         },
         {u"group box title cut: \"Verbindung zum MQTT-Broker\""_s}},
        {"checkable group box narrower than its check box and title",
         [](QWidget* w) {
             auto* gb = new QGroupBox(u"Nachweis"_s, w);
             gb->setCheckable(true);
             gb->setGeometry(10, 10, 60, 60);
         },
         {u"group box title cut: \"Nachweis\""_s}},
        {"wrapped label as high as its lines at its width",
         [](QWidget* w) {
             auto* lb = xWrappedF(w, u"Das Tastaturkürzel darf anderweitig nicht belegt sein."_s);
             lb->setGeometry(10, 10, 120, lb->heightForWidth(120));
         },
         {}},
        {"wrapped label narrower than one of its words",
         [](QWidget* w) {
             auto* lb = xWrappedF(w, u"Die Schlüsselpassphrase bleibt im Schlüsselbund."_s);
             lb->setGeometry(10, 10, 60, 200);
         },
         {u"\"Schlüsselpassphrase\" is"_s, u"\"Schlüsselbund.\" is"_s}},
        {"wrapped label lower than its lines",
         [](QWidget* w) {
             auto* lb =
                 xWrappedF(w, u"Um Taste festzulegen im Eingabefeld die gewünschte Tastenkombination drücken."_s);
             lb->setGeometry(10, 10, 160, lb->fontMetrics().height());
         },
         {u"wrapped label: lines cut, 1 of"_s,
          u"wrapped label: needs more height for its width of 160 px than it has"_s}},
    };
    for (const TControlCase& c : Cases) {
        SCOPED_TRACE(c.sName);
        QWidget xWindow;
        xWindow.resize(400, 300);
        c.PlaceP(&xWindow);
        xWindow.show();
        QApplication::processEvents();
        ExpectFailuresP(FailuresOfF([&] {
                            TestSupport::ExpectWidgetsWholeP(&xWindow, 1, TestSupport::TControlHeight::CaptionFits);
                        }),
                        c.Expected);
    }
}

TEST(LayoutCheck, FindsAMenuNarrowerThanItsItems)
{
    struct TMenuCase
    {
        const char* sName;
        int iFixedWidth; // 0: as wide as the menu asks
        QStringList Expected;
    };
    const TMenuCase Cases[] = {
        {"menu as wide as it asks", 0, {}},
        {"menu squeezed", 40, {u"menu narrower than its items"_s, u"item outside the menu"_s}},
    };
    for (const TMenuCase& c : Cases) {
        SCOPED_TRACE(c.sName);
        QMenu xMenu;
        xMenu.addAction(u"Protokoll leeren"_s);
        xMenu.addMenu(u"Ansicht"_s)->addAction(u"Schließen"_s);
        if (c.iFixedWidth > 0)
            xMenu.setFixedWidth(c.iFixedWidth);
        xMenu.popup(QPoint(10, 10));
        QApplication::processEvents();
        ExpectFailuresP(FailuresOfF([&] { TestSupport::ExpectMenuWholeP(&xMenu, 2); }), c.Expected);
        xMenu.hide();
    }
}

} // namespace
