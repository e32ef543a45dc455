/*
 * Paints a search-hit row with its occurrence highlighted. A row without HitRangeRole is left to
 * the default painting. Otherwise the style draws the item with its text removed (background,
 * selection and icon), and the line is then drawn in three runs: the text before the hit, the hit
 * itself on a highlight-coloured box, and the text after it.
 */
#include "CSearchHitDelegate.h"

#include "CSearchHitModel.h"

#include <QApplication>
#include <QPainter>

void CSearchHitDelegate::paint(QPainter* pPainter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const QVariant range = index.data(CSearchHitModel::HitRangeRole);
    if (!range.isValid()) {
        QStyledItemDelegate::paint(pPainter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString strLine = opt.text;
    opt.text.clear();
    QStyle* pStyle = opt.widget ? opt.widget->style() : QApplication::style();
    pStyle->drawControl(QStyle::CE_ItemViewItem, &opt, pPainter, opt.widget);

    // x is the start of the hit and y its length. For example, with "abcdef" and (2, 3) the runs
    // are "ab", "cde" and "f".
    const QPoint hit = range.toPoint();
    const QString strBefore = strLine.left(hit.x());
    const QString strHit = strLine.mid(hit.x(), hit.y());
    const QString strAfter = strLine.mid(hit.x() + hit.y());
    const QRect rect =
        pStyle->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget).adjusted(2, 0, -2, 0);
    const QFontMetrics metrics(opt.font);
    const bool bSelected = opt.state & QStyle::State_Selected;
    const QPalette& pal = opt.palette;
    pPainter->save();
    pPainter->setClipRect(rect);
    pPainter->setFont(opt.font);
    int nX = rect.left();
    const int nFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    // Each run is measured, drawn in a box of its own width and then moves nX on, so the three
    // runs join with no gap.
    auto draw = [&](const QString& strPart, const QColor& color) {
        const int nWidth = metrics.horizontalAdvance(strPart);
        pPainter->setPen(color);
        pPainter->drawText(QRect(nX, rect.top(), nWidth + 1, rect.height()), nFlags, strPart);
        nX += nWidth;
    };
    const QColor text = pal.color(bSelected ? QPalette::HighlightedText : QPalette::Text);
    draw(strBefore, text);
    // The occurrence: the colours of a selection (reversed when the row is selected itself).
    const int nHitWidth = metrics.horizontalAdvance(strHit);
    // The box is one pixel short of the text rectangle at the top and at the bottom.
    const QRect hitRect(nX, rect.top() + 1, nHitWidth, rect.height() - 2);
    pPainter->fillRect(hitRect, pal.color(bSelected ? QPalette::Base : QPalette::Highlight));
    draw(strHit, pal.color(bSelected ? QPalette::Text : QPalette::HighlightedText));
    draw(strAfter, text);
    // Restoring the painter keeps this row's clip, font and pen from carrying over to the next
    // item painted.
    pPainter->restore();
}
