#include "Vx/GUI/VxFilenameGet.h"

#include "platform/widgets/Application.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>

using namespace Qt::StringLiterals;

QFileDialog* xFileSaveDialogF()
{
    static QPointer<QFileDialog> xDlg;
    if (xDlg.isNull()) {
        // No parent widget: the dialog belongs to the run (the application object), not to the
        // window that asked first.
        xDlg = new QFileDialog();
        xDlg->setObjectName(u"dlgSave"_s);
        xDlg->setAcceptMode(QFileDialog::AcceptSave);
        xDlg->setFileMode(QFileDialog::AnyFile);
        // Qt's own dialog behaves the same on every desktop and keeps its folder and name
        // between calls.
        xDlg->setOption(QFileDialog::DontUseNativeDialog);
        if (TApplication* xApp = TApplication::xAppF())
            xApp->OwnP(xDlg);
        else
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, xDlg.data(), &QObject::deleteLater);
    }
    return xDlg;
}

QString sFileSaveNameF(const QString& sInitialDir)
{
    QFileDialog* xDlg = xFileSaveDialogF();
    if (!sInitialDir.isEmpty())
        xDlg->setDirectory(sInitialDir);
    if (xDlg->exec() != QDialog::Accepted || xDlg->selectedFiles().isEmpty())
        throw EAbort();
    return xDlg->selectedFiles().constFirst();
}
