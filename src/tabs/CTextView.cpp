#include "CTextView.h"

#include "controls/CFindDialog.h"
#include "controls/CommandIds.h"
#include "store/TextSearch.h"

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>

CTextView::CTextView(QWidget* pParent) : QPlainTextEdit(pParent) {
    setObjectName(QStringLiteral("59652"));
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The view is for reading and light editing: Tab moves on to the next control instead of
    // replacing the selection (a search hit) with a tab character.
    setTabChangesFocus(true);
    setAccessibleName(QStringLiteral("テキスト"));
    connect(document(), &QTextDocument::contentsChanged, this, &CTextView::OnContentsChanged);
}

CTextView::~CTextView() {
    if (m_pFindDialog)
        delete m_pFindDialog.data();
}

namespace {

// What the document takes as a paragraph break (CR LF counts once).
bool IsBreak(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
}

bool HasLongLine(const QString& strText) {
    qsizetype nLine = 0;
    for (QChar c : strText) {
        nLine = IsBreak(c) ? 0 : nLine + 1;
        if (nLine > CTextView::kLongLine)
            return true;
    }
    return false;
}

} // namespace

void CTextView::SetText(const QString& strText) {
    m_bSettingText = true;
    m_folds.clear();
    if (!HasLongLine(strText)) {
        setPlainText(strText);
    } else {
        // One paragraph of millions of characters takes minutes to lay out; display lines of a
        // few thousand are laid out as they come into view. Breaks are written as U+2029 here,
        // so that a position in this string is the document's position.
        QString strShown;
        strShown.reserve(strText.size() + strText.size() / kFoldWidth + 1);
        const qsizetype nSize = strText.size();
        qsizetype nLine = 0;
        for (qsizetype i = 0; i < nSize; ++i) {
            QChar c = strText.at(i);
            if (c == u'\r' && i + 1 < nSize && strText.at(i + 1) == u'\n')
                c = strText.at(++i);
            if (IsBreak(c)) {
                strShown.append(QChar::ParagraphSeparator);
                nLine = 0;
                continue;
            }
            // Never between the halves of a surrogate pair.
            if (nLine >= kFoldWidth && !c.isLowSurrogate()) {
                m_folds.push_back(strShown.size());
                strShown.append(QChar::ParagraphSeparator);
                nLine = 0;
            }
            strShown.append(c);
            ++nLine;
        }
        setPlainText(strShown);
    }
    // Edits of a folded text could not be told from the display breaks.
    setReadOnly(IsFolded());
    m_bContentValid = false;
    m_bSettingText = false;
    m_strSavedText = GetText();
}

const QString& CTextView::RawContent() const {
    // The document's raw text: one unit per cursor position, a paragraph break as U+2029, every
    // other character as it is (toPlainText would turn a no-break space into a space). A folded
    // text without its display breaks.
    if (!m_bContentValid) {
        m_strContent = document()->toRawText();
        if (IsFolded()) {
            QString strText;
            strText.reserve(m_strContent.size() - qsizetype(m_folds.size()));
            qsizetype nFrom = 0;
            for (qsizetype nFold : m_folds) {
                strText.append(QStringView(m_strContent).mid(nFrom, nFold - nFrom));
                nFrom = nFold + 1;
            }
            strText.append(QStringView(m_strContent).mid(nFrom));
            m_strContent = std::move(strText);
        }
        m_bContentValid = true;
        m_bFoldedValid = false;
    }
    return m_strContent;
}

qsizetype CTextView::TextToDocument(qsizetype nPos, bool bAfterBreak) const {
    // The fold at document position f stands before text position f - (its index).
    qsizetype nBefore = 0;
    qsizetype nLow = 0;
    qsizetype nHigh = qsizetype(m_folds.size());
    while (nLow < nHigh) {
        const qsizetype nMid = (nLow + nHigh) / 2;
        const qsizetype nBreak = m_folds[size_t(nMid)] - nMid;
        if (nBreak < nPos || (bAfterBreak && nBreak == nPos)) {
            nBefore = nMid + 1;
            nLow = nMid + 1;
        } else {
            nHigh = nMid;
        }
    }
    return nPos + nBefore;
}

qsizetype CTextView::DocumentToText(qsizetype nPos) const {
    const auto it = std::lower_bound(m_folds.begin(), m_folds.end(), nPos);
    return nPos - qsizetype(it - m_folds.begin());
}

QString CTextView::GetSelectedText() const {
    if (!IsFolded())
        return textCursor().selectedText();
    const qsizetype nStart = DocumentToText(textCursor().selectionStart());
    const qsizetype nEnd = DocumentToText(textCursor().selectionEnd());
    return RawContent().mid(nStart, nEnd - nStart);
}

QMimeData* CTextView::createMimeDataFromSelection() const {
    if (!IsFolded())
        return QPlainTextEdit::createMimeDataFromSelection();
    QString strText = GetSelectedText();
    strText.replace(QChar::ParagraphSeparator, u'\n');
    auto* pData = new QMimeData;
    pData->setText(strText);
    return pData;
}

QString CTextView::GetText() const {
    QString strText = RawContent();
    strText.replace(QChar::ParagraphSeparator, u'\n');
    return strText;
}

void CTextView::SetUnmodified() {
    m_strSavedText = GetText();
    document()->setModified(false);
}

void CTextView::OnContentsChanged() {
    m_bContentValid = false;
    m_bFoldedValid = false;
    if (m_bSettingText)
        return;
    // Compared with what was loaded or saved, not with the undo state: typing a change and
    // taking it back still counts.
    // Most edits change the length; the whole text is compared only when it did not.
    emit textModified(document()->characterCount() - 1 != m_strSavedText.size() ||
                      GetText() != m_strSavedText);
}

void CTextView::SetSearchBox(QLineEdit* pBox) {
    m_pSearchBox = pBox;
}

QString CTextView::GetSearchBoxText() const {
    return m_pSearchBox ? m_pSearchBox->text() : QString();
}

void CTextView::SetSearchBoxText(const QString& strText) {
    if (m_pSearchBox)
        m_pSearchBox->setText(strText);
}

void CTextView::OpenFindDialog() {
    if (m_pFindDialog)
        return;
    m_pFindDialog = new CFindDialog(this);
    m_pFindDialog->SetFindString(GetSearchBoxText());
    m_pFindDialog->SetSearchDown(m_bSearchDown);
    m_pFindDialog->SetMatchCase(m_bMatchCase);
    connect(m_pFindDialog, &CFindDialog::findNext, this, &CTextView::OnFindNext);
    m_pFindDialog->show();
}

CFindDialog* CTextView::GetFindDialog() const {
    return m_pFindDialog.data();
}

void CTextView::OnFindNext(const QString& strText, bool bMatchCase, bool bDown) {
    m_bMatchCase = bMatchCase;
    m_bSearchDown = bDown;
    SetSearchBoxText(strText);
    FindInText(strText, m_bMatchCase, m_bSearchDown, true);
}

void CTextView::OnSearchBoxEnter() {
    FindInText(GetSearchBoxText(), m_bMatchCase, m_bSearchDown, true);
}

int CTextView::FindInText(const QString& strText, bool bMatchCase, bool bDown, bool bWrap) {
    if (strText.isEmpty())
        return -1;
    const QTextCursor cursor = textCursor();
    const qsizetype nStart = DocumentToText(qMax(0, cursor.selectionStart()));
    const qsizetype nEnd = DocumentToText(qMax(0, cursor.selectionEnd()));
    // Positions in the raw text are the cursor's positions; a selection taken as the pattern
    // carries its breaks as U+2029 as well. The text and its folded copy are kept between
    // searches until it changes, so that repeated finds in a long text stay quick.
    const CTextMatcher matcher(strText, bMatchCase);
    const QString& strContent = RawContent();
    if (!bMatchCase && !m_bFoldedValid) {
        matcher.Prepare(strContent, m_folded);
        m_bFoldedValid = true;
    }
    const QStringView content =
        bMatchCase ? QStringView(strContent) : QStringView(m_folded.data(), strContent.size());
    const qsizetype nLength = content.size();
    const qsizetype m = matcher.Length();
    qsizetype nPos = -1;
    if (bDown) {
        nPos = matcher.IndexIn(content, nEnd);
        if (nPos < 0 && nEnd > 0 && bWrap)
            nPos = matcher.IndexIn(content, 0);
    } else {
        nPos = nStart - m >= 0 ? matcher.LastIndexIn(content, nStart - m) : -1;
        if (nPos < 0 && nLength - nStart > 0 && bWrap)
            nPos = matcher.LastIndexIn(content, nLength - m);
    }
    if (nPos < 0)
        return -1;
    QTextCursor select(document());
    select.setPosition(static_cast<int>(TextToDocument(nPos, true)));
    select.setPosition(static_cast<int>(TextToDocument(nPos + m, false)), QTextCursor::KeepAnchor);
    setTextCursor(select);
    return static_cast<int>(nPos);
}

std::unique_ptr<QMenu> CTextView::BuildContextMenu() {
    auto pMenu = std::make_unique<QMenu>();
    QAction* pCopy = pMenu->addAction(QStringLiteral("クリップボードにコピー"));
    pCopy->setData(ID_TEXT_COPY_CLIPBOARD);
    pCopy->setEnabled(!GetSelectedText().isEmpty());
    connect(pCopy, &QAction::triggered, this, [this] { OnCommand(ID_TEXT_COPY_CLIPBOARD); });
    return pMenu;
}

void CTextView::mouseReleaseEvent(QMouseEvent* pEvent) {
    if (pEvent->button() == Qt::RightButton) {
        setFocus(Qt::MouseFocusReason);
        std::unique_ptr<QMenu> pMenu = BuildContextMenu();
        pMenu->exec(pEvent->globalPosition().toPoint());
    }
    QPlainTextEdit::mouseReleaseEvent(pEvent);
}

void CTextView::contextMenuEvent(QContextMenuEvent* pEvent) {
    // The mouse's menu comes with the button release; the menu key shows it at the caret.
    if (pEvent->reason() == QContextMenuEvent::Keyboard) {
        std::unique_ptr<QMenu> pMenu = BuildContextMenu();
        pMenu->exec(viewport()->mapToGlobal(cursorRect().bottomLeft()));
    }
    pEvent->accept();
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
    case ID_TEXT_COPY_CLIPBOARD:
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
    case ID_EDIT_FIND_NEXT_SEL:
        cmdUI.Enable(true);
        return true;
    default:
        return false;
    }
}

bool CTextView::OnCommand(int nID) {
    switch (nID) {
    case ID_EDIT_UNDO:
        if (document()->isUndoAvailable())
            undo();
        return true;
    case ID_EDIT_REDO:
        if (document()->isRedoAvailable())
            redo();
        return true;
    case ID_EDIT_CUT:
        cut();
        return true;
    case ID_EDIT_COPY:
    case ID_TEXT_COPY_CLIPBOARD:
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
        FindInText(GetSearchBoxText(), m_bMatchCase, true, true);
        return true;
    case ID_EDIT_FIND_PREV: {
        const QString strSelected = GetSelectedText();
        if (!strSelected.isEmpty())
            SetSearchBoxText(strSelected);
        FindInText(GetSearchBoxText(), m_bMatchCase, false, true);
        return true;
    }
    case ID_EDIT_FIND_NEXT_SEL: {
        const QString strSelected = GetSelectedText();
        SetSearchBoxText(strSelected);
        FindInText(strSelected, m_bMatchCase, true, true);
        return true;
    }
    default:
        return false;
    }
}
