#include "CTextView.h"

#include "controls/CommandIds.h"

#include <QTextDocument>

CTextView::CTextView(QWidget* pParent) : QPlainTextEdit(pParent) {
    setObjectName(QStringLiteral("59652"));
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(document(), &QTextDocument::modificationChanged, this, [this](bool bChanged) {
        if (bChanged)
            emit textModified();
    });
}

void CTextView::SetText(const QString& strText) {
    setPlainText(strText); // leaves the document unmodified
}

void CTextView::SetUnmodified() {
    document()->setModified(false);
}

bool CTextView::FindText(const QString& strText, bool bMatchCase, bool bDown) {
    if (strText.isEmpty())
        return false;
    m_strLastFind = strText;
    QTextDocument::FindFlags flags;
    if (bMatchCase)
        flags |= QTextDocument::FindCaseSensitively;
    if (!bDown)
        flags |= QTextDocument::FindBackward;
    if (find(strText, flags))
        return true;
    const QTextCursor keep = textCursor();
    QTextCursor from(document());
    from.movePosition(bDown ? QTextCursor::Start : QTextCursor::End);
    setTextCursor(from);
    if (find(strText, flags))
        return true;
    setTextCursor(keep);
    return false;
}

void CTextView::OnFind() {
    const QString strSel = GetSelectedText();
    FindText(strSel.isEmpty() ? m_strLastFind : strSel);
}

void CTextView::OnSearchBox(const QString& strText) {
    FindText(strText);
}

bool CTextView::OnUpdate(int nID, CCmdUI& cmdUI) {
    const bool bSelection = textCursor().hasSelection();
    switch (nID) {
    case ID_EDIT_UNDO:
        cmdUI.Enable(document()->isUndoAvailable() && !isReadOnly());
        return true;
    case ID_EDIT_REDO:
        cmdUI.Enable(document()->isRedoAvailable() && !isReadOnly());
        return true;
    case ID_EDIT_CUT:
    case ID_EDIT_CLEAR:
        cmdUI.Enable(bSelection && !isReadOnly());
        return true;
    case ID_EDIT_COPY:
        cmdUI.Enable(bSelection);
        return true;
    case ID_EDIT_PASTE:
        cmdUI.Enable(canPaste());
        return true;
    case ID_EDIT_SELECT_ALL:
        cmdUI.Enable(!document()->isEmpty());
        return true;
    case ID_EDIT_FIND_NEXT:
    case ID_EDIT_FIND_PREV:
        cmdUI.Enable(!m_strLastFind.isEmpty());
        return true;
    case ID_EDIT_FIND_NEXT_SEL:
        cmdUI.Enable(bSelection || !m_strLastFind.isEmpty());
        return true;
    default:
        return false;
    }
}

bool CTextView::OnCommand(int nID) {
    switch (nID) {
    case ID_EDIT_UNDO:
        undo();
        return true;
    case ID_EDIT_REDO:
        redo();
        return true;
    case ID_EDIT_CUT:
        cut();
        return true;
    case ID_EDIT_COPY:
        copy();
        return true;
    case ID_EDIT_PASTE:
        paste();
        return true;
    case ID_EDIT_CLEAR:
        textCursor().removeSelectedText();
        return true;
    case ID_EDIT_SELECT_ALL:
        selectAll();
        return true;
    case ID_EDIT_FIND_NEXT:
        FindText(m_strLastFind, false, true);
        return true;
    case ID_EDIT_FIND_PREV:
        FindText(m_strLastFind, false, false);
        return true;
    case ID_EDIT_FIND_NEXT_SEL:
        OnFind();
        return true;
    default:
        return false;
    }
}
