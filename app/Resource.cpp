#include "app/Resource.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::Literals::StringLiterals;

TfmRes* fmRes = nullptr;

TfmRes::TfmRes(QWidget* xParent) : TfmVxRes(xParent)
{
    setObjectName(u"fmRes"_s);
    setWindowTitle(u"fmRes"_s);
}

TfmRes::~TfmRes()
{
    if (fmRes == this)
        fmRes = nullptr;
}

QPixmap TfmRes::xProgramPixmapF(int iSize)
{
    QPixmap Pm(iSize, iSize);
    Pm.fill(Qt::transparent);
    QPainter p(&Pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 64-unit grid, like the SVG.
    p.scale(iSize / 64.0, iSize / 64.0);
    p.setPen(QPen(QColor(0x0a, 0x5a, 0x44), 2));
    p.setBrush(QColor(0x0f, 0x7a, 0x5c));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    p.setPen(QPen(QColor(0x2f, 0x3e, 0x46), 2));
    p.setBrush(QColor(0xe8, 0xf3, 0xef));
    p.drawRoundedRect(QRectF(12, 30, 40, 22), 4, 4);
    if (iSize >= 32) {
        QFont xFont(u"DejaVu Sans Mono"_s);
        xFont.setPixelSize(12);
        xFont.setBold(true);
        p.setFont(xFont);
        p.drawText(QRectF(12, 30, 40, 22), Qt::AlignCenter, u"12,3"_s);
    } else {
        // Too small for digits: a reading as a bar.
        p.setPen(QPen(QColor(0x2f, 0x3e, 0x46), 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(21, 41), QPointF(43, 41));
    }
    p.setPen(QPen(Qt::white, iSize >= 32 ? 3 : 5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(18, 12, 28, 28), 45 * 16, 90 * 16);
    p.drawArc(QRectF(24.5, 19.5, 15, 15), 45 * 16, 90 * 16);
    return Pm;
}

QIcon TfmRes::xProgramIconF()
{
    QIcon xIcon;
    for (const int iSize : {16, 22, 24, 32, 48, 64, 128})
        xIcon.addPixmap(xProgramPixmapF(iSize));
    return xIcon;
}
