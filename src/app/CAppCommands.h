#pragma once

#include "controls/CCmdTarget.h"

class QWidget;

// The application's own commands, last in the command chain: the version dialog, the printer
// set-up, which offers the remembered printer with the open scrap's orientation, and the capture
// of a web page.
class CAppCommands : public CCmdTarget {
public:
    explicit CAppCommands(QWidget* pOwner) : m_pOwner(pOwner) {}

    bool OnUpdate(int nID, CCmdUI& cmdUI) override;
    bool OnCommand(int nID) override;

private:
    void ShowAbout();
    void OnFilePrintSetup();
    void OnFileCapturePage();
    QWidget* m_pOwner;
};
