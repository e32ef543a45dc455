#include "page/CTextBox.h"

#include "page/PageTypes.h"

#include <QPainter>
#include <QStringList>
#include <QTextLayout>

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
    SetTrackerRect(m_rect.adjusted(-3, -3, 3, 3));
}

QRect CTextBox::TextRect() const {
    return m_rect.adjusted(TEXT_INSET, TEXT_INSET, -TEXT_INSET, -TEXT_INSET);
}

void CTextBox::Move(int dx, int dy) {
    SetRect(m_rect.translated(dx, dy));
}

bool CTextBox::HitTest(const QPoint& pt) const {
    return IsVisible() && m_rect.contains(pt);
}

QRect CTextBox::PaintBounds() const {
    QRect rc = Tracker().NormalizedRect() | m_rcBand.normalized();
    return rc.adjusted(-1, -1, 1, 1);
}

void CTextBox::DrawText(QPainter& dc) const {
    const QRect rc = TextRect();
    if (rc.width() <= 0 || rc.height() <= 0 || m_strText.isEmpty())
        return;
    // Lines that do not fit in the box whole are left out, not cut through the middle.
    const QFont font = Font(m_nFontSize);
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    qreal y = 0;
    const QStringList paragraphs = m_strText.split(QLatin1Char('\n'));
    for (const QString& strParagraph : paragraphs) {
        QTextLayout layout(strParagraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        bool bFull = false;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(rc.width());
            if (y + line.height() > rc.height()) {
                bFull = true;
                break;
            }
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        // The line that did not fit was made but not placed: draw only the placed ones.
        const int nPlaced = bFull ? layout.lineCount() - 1 : layout.lineCount();
        for (int i = 0; i < nPlaced; ++i)
            layout.lineAt(i).draw(&dc, rc.topLeft());
        if (bFull)
            break;
    }
}

bool CTextBox::Draw(QPainter& dc, int nMode) const {
    if (!IsVisible())
        return false;
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, false);
    dc.setPen(QPen(Qt::black, DeviceWidth(dc, 1)));
    if (nMode == DRAW_RUBBERBAND) {
        dc.setBrush(Qt::NoBrush);
        dc.drawRect(m_rcBand.normalized().adjusted(0, 0, -1, -1));
    } else {
        DrawText(dc);
    }
    dc.restore();
    return true;
}
