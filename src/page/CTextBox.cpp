#include "page/CTextBox.h"

#include "page/PageTypes.h"

#include <QPainter>
#include <QStringList>

QFont CTextBox::Font(int nPixelSize) {
    // The program's Japanese Gothic faces, in the order the rest of the user interface asks.
    QFont font;
    font.setFamilies(QStringList{QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic"),
                                 QStringLiteral("IPAGothic"), QStringLiteral("IPAゴシック"),
                                 QStringLiteral("Noto Sans CJK JP"),
                                 QStringLiteral("Noto Sans Mono CJK JP"),
                                 QStringLiteral("VL Gothic"), QStringLiteral("Sans Serif")});
    font.setPixelSize(qMax(1, nPixelSize));
    return font;
}

CTextBox::CTextBox() : CShape(CRectTracker::dottedLine | CRectTracker::resizeOutside) {}

int CTextBox::Kind() const {
    return SHAPE_TEXTBOX;
}

void CTextBox::SetRect(const QRect& rc) {
    m_rect = rc.normalized();
    m_tracker.m_rect = m_rect.adjusted(-3, -3, 3, 3);
}

QRect CTextBox::TextRect() const {
    return m_rect.adjusted(TEXT_INSET, TEXT_INSET, -TEXT_INSET, -TEXT_INSET);
}

void CTextBox::Move(int dx, int dy) {
    SetRect(m_rect.translated(dx, dy));
}

bool CTextBox::HitTest(const QPoint& pt) const {
    return m_bVisible && m_rect.contains(pt);
}

QRect CTextBox::PaintBounds() const {
    QRect rc = m_tracker.DrawnRect() | m_rcBand.normalized();
    return rc.adjusted(-1, -1, 1, 1);
}

bool CTextBox::Draw(QPainter& dc, const QPoint& ptOffset, int nMode) const {
    if (!m_bVisible)
        return false;
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, false);
    dc.setPen(QPen(Qt::black, 1));
    if (nMode == DRAW_RUBBERBAND) {
        dc.setBrush(Qt::NoBrush);
        dc.drawRect(m_rcBand.normalized().translated(ptOffset).adjusted(0, 0, -1, -1));
    } else {
        dc.setFont(Font(m_nFontSize));
        dc.setBackgroundMode(Qt::TransparentMode);
        dc.drawText(TextRect().translated(ptOffset),
                    Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, m_strText);
    }
    dc.restore();
    if (m_bSelected && nMode == DRAW_SCREEN)
        m_tracker.Draw(dc, ptOffset);
    return true;
}
