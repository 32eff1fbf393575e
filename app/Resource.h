#pragma once
// The program's resource form: the shared resource form of the framework with the program's
// own picture (window icon, tray icon, the picture on the options page).

#include "Vx/GUI/VxRes.h"

#include <QIcon>
#include <QPixmap>

class TfmRes : public TfmVxRes
{
    Q_OBJECT

public:
    explicit TfmRes(QWidget* xParent = nullptr);
    ~TfmRes() override;

    // The program's picture at iSize pixels: a key cap with a reading under a radio signal on
    // an emerald tile (the same design as the installed icon tessaro.svg).
    static QPixmap xProgramPixmapF(int iSize);
    // The picture in the sizes a desktop asks for.
    static QIcon xProgramIconF();
};

// The program's instance, created by the program entry before the main window.
extern TfmRes* fmRes;
