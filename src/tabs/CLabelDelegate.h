#pragma once

#include <QStyledItemDelegate>

// Edits an item's label in place. The editor takes the label once, when it opens: a row that
// changes meanwhile (its thumbnail arriving) must not overwrite what the user is typing.
class CLabelDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void setEditorData(QWidget* pEditor, const QModelIndex& index) const override;
};
