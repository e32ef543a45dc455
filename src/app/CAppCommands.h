#pragma once

#include "controls/CCmdTarget.h"

#include <QPrinter>
#include <memory>

class QWidget;

// The application's own commands, last in the command chain: the version dialog and the printer
// set-up. The printer chosen is remembered for the rest of the run.
class CAppCommands : public CCmdTarget {
public:
    explicit CAppCommands(QWidget* pOwner) : m_pOwner(pOwner) {}

    bool OnUpdate(int nID, CCmdUI& cmdUI) override;
    bool OnCommand(int nID) override;

    // The remembered printer (created on first use).
    QPrinter& Printer();
    // Orientation forced on the printer: portrait or landscape.
    bool m_bPortrait = true;

private:
    void ShowAbout();
    QWidget* m_pOwner;
    std::unique_ptr<QPrinter> m_pPrinter;
};
