#pragma once

#include <QMainWindow>

// The program's only top-level window (filled in by the main-frame work).
class CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(QWidget* pParent = nullptr);

    // Start-up: gives the scrapbook root to the folder tree and selects strSelectPath.
    bool InitFrame(const QString& strRoot, const QString& strSelectPath);
    // A second instance handed over a scrap path: the tree selects it.
    void OnHandOver(const QString& strPath);
};
