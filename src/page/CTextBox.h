#pragma once

#include "page/CShape.h"

#include <QFont>
#include <QString>

// A text annotation: its text and the rectangle of its edit window live here; the view shows
// an edit window over the box only while the user types in it and otherwise the text is
// painted onto the page, word-wrapped and transparent, as it is saved and printed.
class CTextBox : public CShape {
public:
    // Edit windows open 120 x 80 when drawn smaller than 10 x 10.
    static constexpr int DEFAULT_WIDTH = 120;
    static constexpr int DEFAULT_HEIGHT = 80;
    // The edit window's border: the text starts this far inside the window rectangle.
    static constexpr int TEXT_INSET = 3;

    // Text size of a new box, in picture pixels.
    static constexpr int FONT_SIZE = 18;

    CTextBox();
    // The text face at a pixel size.
    static QFont Font(int nPixelSize);

    int Kind() const override;
    // The window rectangle (logical); the tracker is the rectangle widened by 3 pixels.
    void SetRect(const QRect& rc);
    QRect Rect() const { return m_rect; }
    // The text's own rectangle inside the window's border.
    QRect TextRect() const;
    void Move(int dx, int dy) override;
    QRect Frame() const override { return m_rect; }
    void SetFrame(const QRect& rc) override { SetRect(rc); }
    bool HitTest(const QPoint& pt) const override;
    // The move-drag flag (select tool) is the box's selection.
    void SetMovable(int bMovable) { m_bMovable = bMovable; }
    // Draws the text (page and screen modes) or the hollow band of m_rcBand (rubber band).
    bool Draw(QPainter& dc, int nMode) const override;
    QRect PaintBounds() const override;

    const QString& Text() const { return m_strText; }
    void SetText(const QString& strText) { m_strText = strText; }
    // The rubber band while the box is being drawn (picture coordinates).
    QRect Band() const { return m_rcBand; }
    void SetBand(const QRect& rc) { m_rcBand = rc; }
    // Identifier of its edit window: 1043 + the boxes placed before it (given when placed).
    int ControlId() const { return m_nControlId; }
    void SetControlId(int nId) { m_nControlId = nId; }
    int IsMovable() const { return m_bMovable; }
    // Text size, picture pixels.
    int FontSize() const { return m_nFontSize; }

private:
    QString m_strText;
    QRect m_rcBand;
    int m_nControlId = 0;
    int m_bMovable = 0;
    int m_nFontSize = FONT_SIZE;

    // The text word-wrapped in TextRect and clipped to it.
    void DrawText(QPainter& dc) const;

    QRect m_rect;
};
