#pragma once

#include "controls/CCmdTarget.h"

#include <QPlainTextEdit>

// The テキスト tab: the page text, editable. Setting the text does not count as a change;
// the user's edits do.
class CTextView : public QPlainTextEdit, public CCmdTarget {
    Q_OBJECT
public:
    explicit CTextView(QWidget* pParent = nullptr);

    void SetText(const QString& strText);
    QString GetText() const { return toPlainText(); }
    QString GetSelectedText() const { return textCursor().selectedText(); }
    // The text now on screen counts as saved.
    void SetUnmodified();
    // The find command: searches for the last text asked for (or the selection) downwards.
    void OnFind();
    // Searches from the caret; wraps around once. False when the text is not found.
    bool FindText(const QString& strText, bool bMatchCase = false, bool bDown = true);
    // The search box's Enter: search for its text.
    void OnSearchBox(const QString& strText);

    bool OnUpdate(int nID, CCmdUI& cmdUI) override;
    bool OnCommand(int nID) override;

signals:
    // The user changed the text.
    void textModified();

private:
    QString m_strLastFind;
};
