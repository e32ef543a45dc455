/*
 * Keeps the names and the per-row results in two containers of equal length, so row i of one is
 * row i of the other. SetNames resets both together, and every row starts not loaded. Loader
 * results arrive through SetThumbnail, SetDetails or MarkLoaded, which set the row loaded and tell
 * the views. data picks column 0's picture by column count: the detail list gets the icon, while
 * the thumbnail list gets the thumbnail, the placeholder or a failure picture. setData never
 * stores anything; it only emits renameRequested.
 */
#include "tabs/CImageListModel.h"

CImageListModel::CImageListModel(int nColumns, QObject* pParent)
    : QAbstractTableModel(pParent), m_nColumns(nColumns) {}

// Resetting the model around both assignments keeps m_names and m_rows the same size in every
// view's eyes.
void CImageListModel::SetNames(const QStringList& names) {
    beginResetModel();
    m_names = names;
    m_rows = QVector<Row>(names.size());
    endResetModel();
}

void CImageListModel::RemoveRow(int nRow) {
    if (nRow < 0 || nRow >= m_names.size())
        return;
    beginRemoveRows(QModelIndex(), nRow, nRow);
    m_names.removeAt(nRow);
    m_rows.removeAt(nRow);
    endRemoveRows();
}

void CImageListModel::RenameRow(int nRow, const QString& strName) {
    if (nRow < 0 || nRow >= m_names.size())
        return;
    m_names[nRow] = strName;
    // Only column 0 shows the name, so only that cell is reported; the row's loaded data stays as
    // it was.
    emit dataChanged(index(nRow, 0), index(nRow, 0));
}

void CImageListModel::SetThumbnail(int nRow, const QPixmap& thumbnail) {
    if (nRow < 0 || nRow >= m_rows.size())
        return;
    m_rows[nRow].thumbnail = thumbnail;
    m_rows[nRow].bLoaded = true;
    emit dataChanged(index(nRow, 0), index(nRow, 0), {Qt::DecorationRole});
}

void CImageListModel::SetDetails(int nRow, const QIcon& icon, const QString& strSize,
                                 const QString& strTime) {
    if (nRow < 0 || nRow >= m_rows.size())
        return;
    Row& row = m_rows[nRow];
    row.icon = icon;
    row.strSize = strSize;
    row.strTime = strTime;
    row.bLoaded = true;
    // The whole row is reported because the size and time columns change along with the icon.
    emit dataChanged(index(nRow, 0), index(nRow, m_nColumns - 1));
}

void CImageListModel::MarkLoaded(int nRow, bool bTooLarge) {
    if (nRow < 0 || nRow >= m_rows.size())
        return;
    m_rows[nRow].bLoaded = true;
    m_rows[nRow].bTooLarge = bTooLarge;
    emit dataChanged(index(nRow, 0), index(nRow, 0), {Qt::DecorationRole});
}

QPixmap CImageListModel::Thumbnail(int nRow) const {
    if (nRow < 0 || nRow >= m_rows.size())
        return QPixmap();
    return m_rows[nRow].thumbnail;
}

int CImageListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_names.size());
}

int CImageListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_nColumns;
}

QVariant CImageListModel::data(const QModelIndex& index, int nRole) const {
    // m_rows always has the size of m_names, so this check covers the m_rows access below.
    if (!index.isValid() || index.row() >= m_names.size())
        return QVariant();
    const Row& row = m_rows[index.row()];
    switch (index.column()) {
    case 0:
        if (nRole == Qt::DisplayRole || nRole == Qt::EditRole || nRole == Qt::ToolTipRole)
            return m_names[index.row()];
        if (nRole == Qt::DecorationRole) {
            // More than one column means the detail list, which shows the icon even when it is
            // still null.
            if (m_nColumns > 1)
                return row.icon;
            if (!row.thumbnail.isNull())
                return row.thumbnail;
            // A row the loader has not reached yet shows the placeholder. With no failure pictures
            // set, a loaded row without a thumbnail also shows the placeholder.
            if (!row.bLoaded || m_broken.isNull())
                return m_placeholder;
            return row.bTooLarge ? m_tooLarge : m_broken;
        }
        break;
    case 1:
        if (nRole == Qt::DisplayRole)
            return row.strSize;
        if (nRole == Qt::TextAlignmentRole)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        break;
    case 2:
        if (nRole == Qt::DisplayRole)
            return row.strTime;
        break;
    default:
        break;
    }
    return QVariant();
}

QVariant CImageListModel::headerData(int nSection, Qt::Orientation orientation, int nRole) const {
    if (orientation != Qt::Horizontal)
        return QVariant();
    if (nRole == Qt::DisplayRole) {
        static const char* const s_titles[] = {"名前", "サイズ", "更新日時"};
        if (nSection >= 0 && nSection < 3)
            return QString::fromUtf8(s_titles[nSection]);
    }
    if (nRole == Qt::TextAlignmentRole)
        return int((nSection == 1 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return QVariant();
}

Qt::ItemFlags CImageListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // Only the name column can be edited, so a rename always starts from column 0.
    if (index.column() == 0)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool CImageListModel::setData(const QModelIndex& index, const QVariant& value, int nRole) {
    if (nRole == Qt::EditRole && index.isValid() && index.column() == 0)
        emit renameRequested(index.row(), value.toString());
    // Returning false tells the view nothing was stored. The label keeps the old name until
    // RenameRow is called.
    return false;
}
