/*
 * Gives the text face and the box geometry, and paints the text. The window rectangle m_rect is
 * the box itself; the tracker frame lies 3 pixels outside it, and the text sits TEXT_INSET inside
 * it. Moving and SetFrame go through SetRect so all three stay together. Draw either lays the text
 * out paragraph by paragraph or, while the box is being drawn, outlines the band.
 */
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
    // A zero or negative size becomes 1 pixel.
    font.setPixelSize(qMax(1, nPixelSize));
    return font;
}

CTextBox::CTextBox() : CShape(CRectTracker::dottedLine | CRectTracker::resizeOutside) {}

int CTextBox::Kind() const {
    return SHAPE_TEXTBOX;
}

void CTextBox::SetRect(const QRect& rc) {
    m_rect = rc.normalized();
    // QRect(10, 10, 100, 50) gives tracker (7, 7, 106, 56) and TextRect (13, 13, 94, 44).
    SetTrackerRect(m_rect.adjusted(-3, -3, 3, 3));
}

QRect CTextBox::TextRect() const {
    return m_rect.adjusted(TEXT_INSET, TEXT_INSET, -TEXT_INSET, -TEXT_INSET);
}

void CTextBox::Move(int dx, int dy) {
    SetRect(m_rect.translated(dx, dy));
}

bool CTextBox::HitTest(const QPoint& pt) const {
    // Only the window rectangle hits, not the 3-pixel frame margin around it.
    return IsVisible() && m_rect.contains(pt);
}

QRect CTextBox::PaintBounds() const {
    // The band is included so repainting while drawing covers both the band and the frame.
    QRect rc = Tracker().NormalizedRect() | m_rcBand.normalized();
    return rc.adjusted(-1, -1, 1, 1);
}

void CTextBox::DrawText(QPainter& dc) const {
    const QRect rc = TextRect();
    // A window 6 pixels or narrower loses all its room to the insets and draws nothing.
    if (rc.width() <= 0 || rc.height() <= 0 || m_strText.isEmpty())
        return;
    // Word-wrapped and clipped to the text rectangle: every line that fits whole, and the one
    // that runs past the bottom cut where the box ends. Lines below it are not laid out at all.
    const QFont font = Font(m_nFontSize);
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    dc.save();
    // Intersecting keeps any clip the caller already set.
    dc.setClipRect(rc, Qt::IntersectClip);
    // Lines are placed from the text rectangle's top; drawing adds its corner.
    qreal y = 0;
    const QStringList paragraphs = m_strText.split(QLatin1Char('\n'));
    for (const QString& strParagraph : paragraphs) {
        if (y >= rc.height())
            break;
        QTextLayout layout(strParagraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(rc.width());
            line.setPosition(QPointF(0, y));
            y += line.height();
            // The line that crosses the bottom is still kept; the clip cuts it.
            if (y >= rc.height())
                break;
        }
        layout.endLayout();
        for (int i = 0; i < layout.lineCount(); ++i)
            layout.lineAt(i).draw(&dc, rc.topLeft());
    }
    dc.restore();
}

bool CTextBox::Draw(QPainter& dc, int nMode) const {
    if (!IsVisible())
        return false;
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, false);
    dc.setPen(QPen(Qt::black, DeviceWidth(dc, 1)));
    if (nMode == DRAW_RUBBERBAND) {
        dc.setBrush(Qt::NoBrush);
        // The outline is shrunk by one so it stays on the band's own pixels.
        dc.drawRect(m_rcBand.normalized().adjusted(0, 0, -1, -1));
    } else {
        DrawText(dc);
    }
    dc.restore();
    return true;
}
