#include "app/FlyMessages.h"

#include <QEvent>
#include <QLabel>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

TfmFlyMessages::TfmFlyMessages(QWidget* xParent) : TfmVxFlyStack(xParent)
{
    setObjectName(u"fmFlyMessages"_s);
    setWindowTitle(u"Tessaro: Meldungen"_s);
    resize(320, 24);
    lbTitle = new QLabel(u"Tessaro"_s, this);
    lbTitle->setObjectName(u"lbTitle"_s);
    lbTitle->setIndent(6);
    QFont xBold = lbTitle->font();
    xBold.setBold(true);
    lbTitle->setFont(xBold);
    lbTitle->resize(width(), 24);
    SetAlignP(lbTitle, TAlign::alTop);
    pnlStack = new QWidget(this);
    pnlStack->setObjectName(u"pnlStack"_s);
    pnlStack->resize(width(), 0);
    SetAlignP(pnlStack, TAlign::alClient);
    SetItemStack(pnlStack);
    xItemClass = [this](QWidget* xOwner) {
        auto* lb = new QLabel(xOwner);
        lb->setObjectName(u"lbMessage"_s);
        lb->setFrameStyle(QFrame::Box | QFrame::Plain);
        lb->setMargin(4);
        lb->setWordWrap(true);
        lb->installEventFilter(this);
        return lb;
    };
    SetFlyOut(true);
    SetFlyOutDelaySec(8);
    FormCreate();
}

void TfmFlyMessages::AddP(std::unique_ptr<TVxFlyAddOptions> xOptions)
{
    // The oldest go first: a fly-out taller than a few messages would cover the user's work.
    while (static_cast<int>(Items().size()) >= iMessagesKept)
        xList.erase(xList.begin());
    const QString sText = dynamic_cast<TVxFlyStackAddOptions*>(xOptions.get()) != nullptr
                              ? static_cast<TVxFlyStackAddOptions*>(xOptions.get())->Message()
                              : QString();
    TfmVxFlyStack::AddP(std::move(xOptions));
    if (auto* lb = qobject_cast<QLabel*>(Items().back()->xWc.data())) {
        lb->setText(sText);
        lb->resize(pnlStack->width(), lb->heightForWidth(pnlStack->width()));
    }
    StackLayoutP();
}

QStringList TfmFlyMessages::MessagesF() const
{
    QStringList Out;
    for (auto it = Items().rbegin(); it != Items().rend(); ++it)
        Out << (*it)->Message();
    return Out;
}

bool TfmFlyMessages::eventFilter(QObject* xWatched, QEvent* xEvent)
{
    if (xEvent->type() == QEvent::MouseButtonRelease && qobject_cast<QLabel*>(xWatched) != nullptr) {
        // Not within the label's own event: clearing frees it.
        QTimer::singleShot(0, this, &TfmFlyMessages::ClearAndClose);
        return true;
    }
    return TfmVxFlyStack::eventFilter(xWatched, xEvent);
}
