#pragma once

#include <QString>

// State an update rule gives one command: enabled, check or radio mark, optional text and
// visibility.
class CCmdUI {
public:
    explicit CCmdUI(int nID) : m_nID(nID) {}

    void Enable(bool bOn = true) { m_bEnabled = bOn; }
    void SetCheck(int nCheck = 1) {
        m_nCheck = nCheck;
        m_bRadio = false;
    }
    // Menus show a radio mark as a check mark; the kind of mark is kept for the callers that ask.
    void SetRadio(bool bOn = true) {
        m_nCheck = bOn ? 1 : 0;
        m_bRadio = true;
    }
    // A menu item the rule hides (commands flagged as hideable only).
    void Show(bool bOn = true) { m_bVisible = bOn; }
    void SetText(const QString& strText) {
        m_strText = strText;
        m_bTextSet = true;
    }

    int m_nID;
    bool m_bEnabled = true;
    int m_nCheck = 0;
    bool m_bRadio = false;
    bool m_bTextSet = false;
    bool m_bVisible = true;
    QString m_strText;
};

// A link of the command chain (active view, document, frame, application).
// OnUpdate returns true when this target owns the command; the first owner's rule decides
// whether the command is enabled, and only then is its OnCommand called.
class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;
    virtual bool OnUpdate(int nID, CCmdUI& cmdUI) {
        (void)nID;
        (void)cmdUI;
        return false;
    }
    virtual bool OnCommand(int nID) {
        (void)nID;
        return false;
    }
};
