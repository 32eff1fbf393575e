#include "app/Styles.h"

#include "Vx/core/VxConsole.h"

#include <QApplication>
#include <QFile>

using namespace Qt::Literals::StringLiterals;

// The style sheets live in the resources of the static library tessaro_app.
static void StyleResourcesInitP()
{
    Q_INIT_RESOURCE(tessaro);
}

void StyleApplyP(QApplication& xApp, const QString& sName)
{
    StyleResourcesInitP();
    QFile xFile(u":/styles/"_s + sName + u".qss"_s);
    if (!xFile.open(QIODevice::ReadOnly))
        throw EOwnGeneral(u"Visueller Stil \"%1\" nicht vorhanden"_s.arg(sName));
    xApp.setStyleSheet(QString::fromUtf8(xFile.readAll()));
}
