#include "CCommandRouter.h"

#include "CCommandTable.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QTimer>

CCommandRouter::CCommandRouter(CCommandTable* pTable, QObject* pParent)
    : QObject(pParent), m_pTable(pTable) {
    connect(m_pTable, &CCommandTable::commandTriggered, this, [this](int nID) { Execute(nID); });
    if (qApp)
        qApp->installEventFilter(this);
}

CCommandRouter::~CCommandRouter() {
    if (qApp)
        qApp->removeEventFilter(this);
}

QList<CCmdTarget*> CCommandRouter::Chain() const {
    QList<CCmdTarget*> chain;
    if (m_provider)
        chain = m_provider();
    if (m_pAppTarget)
        chain.append(m_pAppTarget);
    return chain;
}

bool CCommandRouter::QueryState(int nID, CCmdUI& cmdUI) {
    for (CCmdTarget* pTarget : Chain()) {
        if (pTarget && pTarget->OnUpdate(nID, cmdUI))
            return true;
    }
    cmdUI.Enable(false);
    return false;
}

bool CCommandRouter::Execute(int nID) {
    // The rule is asked again at this moment: a key or a message may come while the last idle
    // pass is out of date.
    for (CCmdTarget* pTarget : Chain()) {
        if (!pTarget)
            continue;
        CCmdUI cmdUI(nID);
        if (!pTarget->OnUpdate(nID, cmdUI))
            continue;
        bool bRan = false;
        if (cmdUI.m_bEnabled)
            bRan = pTarget->OnCommand(nID);
        // Menus and buttons flip a checkable action on their own; put the rule's state back.
        CCmdUI after(nID);
        const bool bOwned = QueryState(nID, after);
        Apply(nID, after, bOwned);
        RequestIdleUpdate();
        return bRan;
    }
    CCmdUI none(nID);
    Apply(nID, none, false);
    return false;
}

void CCommandRouter::Apply(int nID, const CCmdUI& cmdUI, bool bOwned) {
    QAction* pAction = m_pTable->Action(nID);
    if (!pAction)
        return;
    pAction->setEnabled(bOwned && cmdUI.m_bEnabled);
    if (m_pTable->Flags(nID) & (CMDF_CHECKABLE | CMDF_RADIO)) {
        const bool bCheck = bOwned && cmdUI.m_nCheck != 0;
        if (pAction->isCheckable() != bCheck)
            pAction->setCheckable(bCheck);
        if (pAction->isChecked() != bCheck)
            pAction->setChecked(bCheck);
    }
    if (m_pTable->Flags(nID) & CMDF_HIDEABLE) {
        const bool bVisible = bOwned && cmdUI.m_bVisible;
        if (pAction->isVisible() != bVisible)
            pAction->setVisible(bVisible);
    }
    if (cmdUI.m_bTextSet && pAction->text() != cmdUI.m_strText)
        pAction->setText(cmdUI.m_strText);
}

void CCommandRouter::UpdateAll() {
    if (m_bInPass)
        return;
    m_bInPass = true;
    m_bPending = false;
    for (int nID : m_pTable->Ids()) {
        CCmdUI cmdUI(nID);
        const bool bOwned = QueryState(nID, cmdUI);
        Apply(nID, cmdUI, bOwned);
    }
    m_bInPass = false;
    ++m_nPasses;
    emit updated();
}

void CCommandRouter::RequestIdleUpdate() {
    if (m_bPending)
        return;
    m_bPending = true;
    // A zero timer fires once the queued events are handled: one pass per burst, no polling.
    QTimer::singleShot(0, this, [this] {
        if (m_bPending)
            UpdateAll();
    });
}

void CCommandRouter::UpdateMenu(QMenu* pMenu) {
    for (QAction* pAction : pMenu->actions()) {
        if (pAction->menu())
            continue; // a sub-menu updates itself when it opens
        bool bOk = false;
        const int nID = pAction->data().toInt(&bOk);
        if (!bOk || nID == 0 || m_pTable->Action(nID) != pAction)
            continue;
        CCmdUI cmdUI(nID);
        const bool bOwned = QueryState(nID, cmdUI);
        Apply(nID, cmdUI, bOwned);
    }
}

void CCommandRouter::WatchMenu(QMenu* pMenu) {
    connect(pMenu, &QMenu::aboutToShow, this, [this, pMenu] { UpdateMenu(pMenu); });
    for (QAction* pAction : pMenu->actions()) {
        if (pAction->menu())
            WatchMenu(pAction->menu());
    }
}

bool CCommandRouter::eventFilter(QObject* pWatched, QEvent* pEvent) {
    switch (pEvent->type()) {
    case QEvent::ShortcutOverride:
        // An accelerator is matched right after this: bring the accelerators' state up to date
        // so that a key is tested against the rule as it stands now.
        for (int nID : m_pTable->Ids()) {
            QAction* pAction = m_pTable->Action(nID);
            if (pAction->shortcut().isEmpty())
                continue;
            CCmdUI cmdUI(nID);
            const bool bOwned = QueryState(nID, cmdUI);
            Apply(nID, cmdUI, bOwned);
        }
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::FocusIn:
    case QEvent::WindowActivate:
        RequestIdleUpdate();
        break;
    default:
        break;
    }
    return QObject::eventFilter(pWatched, pEvent);
}
