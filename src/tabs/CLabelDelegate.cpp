/*
 * Fills the editor from the model only once, marking it with a dynamic property so later row
 * changes leave typing alone.
 */
#include "tabs/CLabelDelegate.h"

#include <QVariant>

void CLabelDelegate::setEditorData(QWidget* pEditor, const QModelIndex& index) const {
    static const char* const s_pszFilled = "movrelLabelFilled";
    if (pEditor->property(s_pszFilled).toBool())
        return;
    QStyledItemDelegate::setEditorData(pEditor, index);
    pEditor->setProperty(s_pszFilled, true);
}
