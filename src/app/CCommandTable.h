#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class QAction;
class QActionGroup;

// One command of the program: its number, menu text and the string of the same number
// (status-bar prompt, a line feed, tool tip).
struct CommandInfo {
    int nID;
    const char* pszText;   // menu text (tab: the key shown right-aligned); empty for controls
    const char* pszString; // "prompt\ntool tip"
    int nFlags;
};

enum : int {
    CMDF_NONE = 0,
    CMDF_CHECKABLE = 1, // the rule may set a check mark
    CMDF_RADIO = 2,     // the rule sets a radio mark (menus show a bullet)
    CMDF_CONTROL = 4,   // a control or pane updated by the rules, never shown as a menu item
    CMDF_HIDEABLE = 8,  // the rule may hide the menu item
};

// Every command id of the menus, tool bars, accelerators, the pen drop-down and the context
// menus exists here once as a QAction keyed by its number. Menus and tool bars show these
// actions; the router sets their state and carries out their commands.
class CCommandTable : public QObject {
    Q_OBJECT
public:
    explicit CCommandTable(QObject* pParent = nullptr);

    // The action of a command id, or nullptr when the id is not a command of the program.
    QAction* Action(int nID) const { return m_actions.value(nID, nullptr); }
    // The CMDF_ flags of a command.
    int Flags(int nID) const { return m_flags.value(nID, CMDF_NONE); }
    // Every id in table order.
    const QList<int>& Ids() const { return m_ids; }
    static const QList<CommandInfo>& Infos();
    static const CommandInfo* Info(int nID);
    // The prompt (before the line feed) and the tool tip (after it) of a command's string.
    static QString Prompt(int nID);
    static QString ToolTip(int nID);
    // The menu text of a command without the key part after a tab.
    static QString MenuText(int nID);
    // The command alone, as buttons name it: the menu text without the key part, the
    // mnemonic "(&X)" and a trailing "..."; a control without menu text: its tool tip.
    static QString CommandName(int nID);

signals:
    // An action was triggered by a menu, tool bar button or accelerator.
    void commandTriggered(int nID);

private:
    QHash<int, QAction*> m_actions;
    QHash<int, int> m_flags;
    QList<int> m_ids;
    QActionGroup* m_pImagesModeGroup = nullptr;
};
