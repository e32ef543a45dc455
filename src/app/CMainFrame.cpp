#include "CMainFrame.h"

CMainFrame::CMainFrame(QWidget* pParent) : QMainWindow(pParent) {
    setWindowTitle(QStringLiteral("モヴレル - "));
    setMinimumSize(600, 400);
}

bool CMainFrame::InitFrame(const QString& strRoot, const QString& strSelectPath) {
    (void)strRoot;
    (void)strSelectPath;
    return true;
}

void CMainFrame::OnHandOver(const QString& strPath) {
    (void)strPath;
}
