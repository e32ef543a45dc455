#pragma once

#include "controls/CCmdTarget.h"

#include <QList>
#include <QObject>
#include <functional>

class CCommandTable;
class QMenu;

// Carries out the commands of the command table and keeps their state current.
//
// A command is offered to the targets of the chain in order (active view, document, frame,
// application); the first target whose OnUpdate owns the id decides with its rule whether it is
// enabled, and only then runs it with OnCommand. A command no target owns is disabled.
// The rules run for every command in one pass when the event loop goes idle after input or a
// state change (RequestIdleUpdate), and for a menu's items right before it opens.
class CCommandRouter : public QObject {
    Q_OBJECT
public:
    using ChainProvider = std::function<QList<CCmdTarget*>()>;

    CCommandRouter(CCommandTable* pTable, QObject* pParent = nullptr);
    ~CCommandRouter() override;

    void SetChainProvider(ChainProvider provider) { m_provider = std::move(provider); }
    // The application's own target, last in the chain (may be none).
    void SetAppTarget(CCmdTarget* pTarget) { m_pAppTarget = pTarget; }
    CCommandTable* Table() const { return m_pTable; }

    // Runs the rule of nID; false when no target of the chain owns it (then it is disabled).
    bool QueryState(int nID, CCmdUI& cmdUI);
    // Tests the command against its rule at this moment and runs it; a disabled command is
    // dropped without a word. True when it ran.
    bool Execute(int nID);
    // One update pass over every command now.
    void UpdateAll();
    // Asks for one update pass when the event loop is next idle (several requests: one pass).
    void RequestIdleUpdate();
    bool IsIdleUpdatePending() const { return m_bPending; }
    // Runs the rules of the menu's items (and its sub-menus) each time it is about to show.
    void WatchMenu(QMenu* pMenu);
    // Number of passes run so far (lets callers see that requests are coalesced).
    int PassCount() const { return m_nPasses; }

signals:
    // After every update pass.
    void updated();

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    QList<CCmdTarget*> Chain() const;
    void Apply(int nID, const CCmdUI& cmdUI, bool bOwned);
    void UpdateMenu(QMenu* pMenu);

    CCommandTable* m_pTable;
    ChainProvider m_provider;
    CCmdTarget* m_pAppTarget = nullptr;
    bool m_bPending = false;
    bool m_bInPass = false;
    int m_nPasses = 0;
};
