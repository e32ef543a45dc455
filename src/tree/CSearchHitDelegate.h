#pragma once

#include <QStyledItemDelegate>

// Paints a line of the hit list with the occurrence marked as a selection would mark it.
class CSearchHitDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* pPainter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};
