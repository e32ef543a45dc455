/*
 * Converts dialog-unit positions to pixels using a horizontal base measured from the font's
 * average letter width and a vertical base equal to its line height; FitText can widen the
 * horizontal base.
 */
#include "CDialogUnits.h"

#include <QFontMetrics>
#include <QRegularExpression>
#include <QStringList>

CDialogUnits::CDialogUnits(const QFont& font) : m_font(font) {
    const QFontMetrics metrics(font);
    const int nWidth = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Half the width of 26 letters, rounded: 52 letters at 364 pixels give 364 / 26 = 14, then (14
    // + 1) / 2 = 7. The minimum of 1 keeps the base above zero.
    m_nBaseX = qMax(1, (nWidth / 26 + 1) / 2);
    m_nBaseY = qMax(1, metrics.height());
}

void CDialogUnits::FitText(const QString& strText, int cx) {
    if (cx <= 0)
        return;
    QString strShown = strText;
    // Removes each & not followed by another, so "&N" shows as "N" and "&&" as "&".
    strShown.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    int nWidest = 0;
    const QFontMetrics metrics(m_font);
    for (const QString& strLine : strShown.split(u'\n'))
        nWidest = qMax(nWidest, metrics.horizontalAdvance(strLine) + 2);
    // Each line gets 2 pixels of slack. With cx 25 and a widest line of 160 pixels, the base rises
    // to 26, since 25 × 26 / 4 = 162.
    while (cx * m_nBaseX / 4 < nWidest)
        ++m_nBaseX;
}

// Both edges are converted and then subtracted, so rectangles that touch in dialog units also
// touch in pixels, with no rounding gap.
QRect CDialogUnits::Map(int x, int y, int cx, int cy) const {
    const int nLeft = x * m_nBaseX / 4;
    const int nTop = y * m_nBaseY / 8;
    const int nRight = (x + cx) * m_nBaseX / 4;
    const int nBottom = (y + cy) * m_nBaseY / 8;
    return QRect(nLeft, nTop, nRight - nLeft, nBottom - nTop);
}

QSize CDialogUnits::MapSize(int cx, int cy) const {
    return QSize(cx * m_nBaseX / 4, cy * m_nBaseY / 8);
}

QFont CDialogUnits::DialogFont() {
    QFont font;
    font.setFamilies(QStringList{QStringLiteral("MS UI Gothic"), QStringLiteral("IPAPGothic"),
                                 QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP"),
                                 QStringLiteral("Sans Serif")});
    font.setPointSize(9);
    return font;
}
