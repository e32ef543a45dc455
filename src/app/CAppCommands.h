#pragma once

#include "controls/CCmdTarget.h"

class QWidget;

// The application's own commands, last in the command chain: the version dialog and the printer
// set-up, which offers the remembered printer with the open scrap's orientation.
class CAppCommands : public CCmdTarget {
public:
    explicit CAppCommands(QWidget* pOwner) : m_pOwner(pOwner) {}

    bool OnUpdate(int nID, CCmdUI& cmdUI) override;
    bool OnCommand(int nID) override;

private:
    void ShowAbout();
    void OnFilePrintSetup();
    QWidget* m_pOwner;
};
