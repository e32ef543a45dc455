/*
 * A line edit that paints a dimmed prompt over itself while it is empty, limits typed text by its
 * byte count from ToAnsiBytes through a validator, and turns a released Enter into a search
 * signal. The textChanged connection drives SetShowDim, so the prompt flag follows whether the box
 * is empty, and paintEvent checks the text again before drawing. The dim colour comes from the
 * palette's Base colour plus the three offsets, and it is recomputed whenever the palette changes.
 */
#include "CDimEditCtrl.h"

#include "store/ScrapStore.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFrame>
#include <QValidator>

namespace {

// Keeps the text within the limit in CP932 bytes: what was just typed or pasted (the characters
// before the caret) is cut to what still fits, the text that was there stays.
class CAnsiLengthValidator : public QValidator {
public:
    CAnsiLengthValidator(int nBytes, QObject* pParent) : QValidator(pParent), m_nBytes(nBytes) {}
    State validate(QString& strInput, int& nPos) const override {
        // Characters just before the caret are removed one at a time until the whole text fits.
        // For example, with a 4-byte limit and "ab" in the box, typing "あい" gives "abあい", 6 bytes;
        // removing い leaves "abあ", 4 bytes. At caret 0 nothing typed is left to remove, so text
        // that is still too long is reported Invalid.
        while (nPos > 0 && ToAnsiBytes(strInput).size() > m_nBytes) {
            // A low surrogate before the caret ends a surrogate pair, so both units go together
            // and no half character is left.
            const int nLen = nPos >= 2 && strInput.at(nPos - 1).isLowSurrogate() ? 2 : 1;
            strInput.remove(nPos - nLen, nLen);
            nPos -= nLen;
        }
        return ToAnsiBytes(strInput).size() <= m_nBytes ? Acceptable : Invalid;
    }

private:
    int m_nBytes;
};

} // namespace

CDimEditCtrl::CDimEditCtrl(QWidget* pParent) : QLineEdit(pParent) {
    RecalcDimColor();
    connect(this, &QLineEdit::textChanged, this, &CDimEditCtrl::OnTextChanged);
    SetShowDim(true);
}

QColor CDimEditCtrl::ComputeDimColor(const QColor& clrWindow, int nRed, int nGreen, int nBlue) {
    // Each channel wraps around: -64 on black gives 192.
    auto wrap = [](int nValue) { return ((nValue % 256) + 256) % 256; };
    return QColor(wrap(clrWindow.red() + nRed), wrap(clrWindow.green() + nGreen),
                  wrap(clrWindow.blue() + nBlue));
}

QString CDimEditCtrl::CutToAnsiBytes(const QString& strText, int nBytes) {
    // Text that already fits is returned unchanged, without the walk over characters.
    if (ToAnsiBytes(strText).size() <= nBytes)
        return strText;
    QString strResult;
    int nUsed = 0;
    for (int i = 0; i < strText.size();) {
        // A high surrogate is taken together with the unit after it as one character; a lone high
        // surrogate at the end is taken alone.
        const int nLen = strText.at(i).isHighSurrogate() && i + 1 < strText.size() ? 2 : 1;
        const QString strChar = strText.mid(i, nLen);
        const int nCharBytes = int(ToAnsiBytes(strChar).size());
        // The walk stops at the first character that would overflow, so no character is split. For
        // example, with a limit of 3, "aあい" gives "aあ" when あ counts two bytes, because い would
        // bring the total to 5.
        if (nUsed + nCharBytes > nBytes)
            break;
        strResult += strChar;
        nUsed += nCharBytes;
        i += nLen;
    }
    return strResult;
}

void CDimEditCtrl::SetDimText(const QString& strText) {
    m_strDimText = CutToAnsiBytes(strText, MAX_DIM_TEXT);
    if (m_bShowDim)
        update();
}

void CDimEditCtrl::SetShowDim(bool bShow) {
    m_bShowDim = bShow;
    if (m_bShowDim)
        update();
}

void CDimEditCtrl::SetLimitText(int nBytes) {
    // Negative limits are treated as 0, which means no byte limit.
    m_nLimitBytes = nBytes > 0 ? nBytes : 0;
    if (m_nLimitBytes > 0) {
        // The character count is capped at the same number, and the validator then checks the byte
        // count.
        setMaxLength(m_nLimitBytes);
        setValidator(new CAnsiLengthValidator(m_nLimitBytes, this));
    } else {
        // 32767 is QLineEdit's default maximum length.
        setMaxLength(32767);
        setValidator(nullptr);
    }
}

void CDimEditCtrl::SetDimOffset(int nRed, int nGreen, int nBlue) {
    m_nRedOffset = nRed;
    m_nGreenOffset = nGreen;
    m_nBlueOffset = nBlue;
    RecalcDimColor();
    update();
}

void CDimEditCtrl::RecalcDimColor() {
    // Base is the colour behind the edit's text, so the prompt is tinted against that colour.
    m_clrDim = ComputeDimColor(palette().color(QPalette::Base), m_nRedOffset, m_nGreenOffset,
                               m_nBlueOffset);
}

void CDimEditCtrl::OnTextChanged(const QString& strText) {
    // Only emptiness sets the flag, so a call to SetShowDim(false) lasts only until the text next
    // changes.
    SetShowDim(strText.isEmpty());
}

void CDimEditCtrl::paintEvent(QPaintEvent* pEvent) {
    // The prompt is painted after the base paint, on top of the frame and the empty contents.
    QLineEdit::paintEvent(pEvent);
    // The prompt is never drawn over typed text, whatever the flag says.
    if (!m_bShowDim || m_strDimText.isEmpty() || !text().isEmpty())
        return;
    QPainter painter(this);
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    QRect rc = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this);
    rc = rc.marginsRemoved(textMargins());
    // On the line where the box draws its text, one pixel right and down, centred across.
    const QFontMetrics fm(font());
    // Centres the font height in the contents rectangle. For example, contents 30 px high with a
    // 21 px font give (30 − 21 + 1) / 2 = 5.
    const int yLine = rc.top() + (rc.height() - fm.height() + 1) / 2;
    const QRect rcLine(rc.left() + 1, yLine + 1, rc.width(), fm.height());
    painter.setFont(font());
    painter.setPen(m_clrDim);
    painter.drawText(rcLine, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, m_strDimText);
}

void CDimEditCtrl::keyReleaseEvent(QKeyEvent* pEvent) {
    // Auto-repeated releases are skipped, so holding Enter fires only once, when the key finally
    // comes up.
    if ((pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter) &&
        !pEvent->isAutoRepeat()) {
        selectAll();
        emit returnPressedSearch();
    }
    // The base class handles the key after the signal has been emitted.
    QLineEdit::keyReleaseEvent(pEvent);
}

void CDimEditCtrl::changeEvent(QEvent* pEvent) {
    QLineEdit::changeEvent(pEvent);
    // After a palette change, the dim colour is recomputed from the new Base colour and the prompt
    // is repainted.
    if (pEvent->type() == QEvent::PaletteChange && m_bColorFollowsWindow) {
        RecalcDimColor();
        update();
    }
}
