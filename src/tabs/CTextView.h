#pragma once

#include "controls/CCmdTarget.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <memory>
#include <vector>

class CFindDialog;
class QLineEdit;
class QMenu;

// The テキスト tab: the page text, editable, with the edit commands, a find dialog and the
// search box's search. Setting the text does not count as a change; any edit that leaves the
// text different from what was loaded or last saved does (undoing it keeps the mark).
class CTextView : public QPlainTextEdit, public CCmdTarget {
    Q_OBJECT
public:
    explicit CTextView(QWidget* pParent = nullptr);
    ~CTextView() override;

    // The whole text, a line break for every paragraph break (nothing else is changed). A text
    // with a line too long to lay out at once is shown folded into display lines and read-only;
    // GetText, the selection's text and the find work on the text itself.
    void SetText(const QString& strText);
    QString GetText() const;
    QString GetSelectedText() const;
    // The text is shown folded (see SetText).
    bool IsFolded() const { return !m_folds.empty(); }

    // Lines longer than this are folded, into display lines of kFoldWidth characters.
    static constexpr qsizetype kLongLine = 20000;
    static constexpr qsizetype kFoldWidth = 4096;
    // The text now on screen counts as saved.
    void SetUnmodified();

    // The main window's search box: its text is the current search string.
    void SetSearchBox(QLineEdit* pBox);
    QString GetSearchBoxText() const;

    // Opens the modeless find dialog; nothing when it is open already.
    void OpenFindDialog();
    CFindDialog* GetFindDialog() const;
    bool IsMatchCase() const { return m_bMatchCase; }
    bool IsSearchDown() const { return m_bSearchDown; }

    // Selects the next occurrence from the selection: down from its end, up from its start
    // (the last occurrence that ends there or before); with bWrap once more from the other end
    // of the text. Returns the position selected, or -1 with the selection unchanged.
    int FindInText(const QString& strText, bool bMatchCase, bool bDown, bool bWrap);
    // Enter in the search box: its text, in the direction of the last find.
    void OnSearchBoxEnter();

    // The right-button menu as it would be shown now (one item, 205).
    std::unique_ptr<QMenu> BuildContextMenu();

    bool OnUpdate(int nID, CCmdUI& cmdUI) override;
    bool OnCommand(int nID) override;

signals:
    // The user changed the text: it differs from what was loaded or saved (bModified), or is
    // that text again (typed back or undone).
    void textModified(bool bModified);

protected:
    QMimeData* createMimeDataFromSelection() const override;
    void mouseReleaseEvent(QMouseEvent* pEvent) override;
    void contextMenuEvent(QContextMenuEvent* pEvent) override;

private:
    void OnContentsChanged();
    void OnFindNext(const QString& strText, bool bMatchCase, bool bDown);
    void SetSearchBoxText(const QString& strText);

    QPointer<CFindDialog> m_pFindDialog;
    QPointer<QLineEdit> m_pSearchBox;
    bool m_bMatchCase = true;
    bool m_bSearchDown = true;
    // The document's raw text and its copy with A-Z folded, while the text is unchanged.
    const QString& RawContent() const;
    mutable QString m_strContent;
    mutable bool m_bContentValid = false;
    mutable std::vector<char16_t> m_folded;
    mutable bool m_bFoldedValid = false;
    // Folded text: positions in the document of the breaks put in for display, ascending.
    std::vector<qsizetype> m_folds;
    // Between positions of the text itself and of the document, across those breaks. A text
    // position at a break goes after it with bAfterBreak, else before it.
    qsizetype TextToDocument(qsizetype nPos, bool bAfterBreak) const;
    qsizetype DocumentToText(qsizetype nPos) const;
    // The text as loaded or last saved, as GetText gives it.
    QString m_strSavedText;
    bool m_bSettingText = false;
};
