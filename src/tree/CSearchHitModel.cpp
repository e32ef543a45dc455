/*
 * Keeps the hit list as a flat two-column table. Reset empties it and stores the root and folder
 * list, and Append adds each batch at the end as it arrives. A hit names its folder by an index
 * into that list, so each path is stored once. data() turns the index into a path relative to the
 * root for display and into the full path for the tooltip.
 */
#include "CSearchHitModel.h"

#include <QFileInfo>
#include <QPoint>

CSearchHitModel::CSearchHitModel(QObject* pParent) : QAbstractTableModel(pParent) {}

void CSearchHitModel::Reset(const QString& strRoot, const QStringList& folders) {
    beginResetModel();
    m_strRoot = strRoot;
    m_folders = folders;
    m_hits.clear();
    endResetModel();
}

void CSearchHitModel::Append(const QVector<SearchHit>& hits) {
    if (hits.isEmpty())
        return;
    // Announces rows from the current end through the last new one: 10 rows present and 3 new
    // gives rows 10 to 12.
    beginInsertRows(QModelIndex(), static_cast<int>(m_hits.size()),
                    static_cast<int>(m_hits.size() + hits.size() - 1));
    m_hits += hits;
    endInsertRows();
}

int CSearchHitModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_hits.size());
}

int CSearchHitModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant CSearchHitModel::data(const QModelIndex& index, int nRole) const {
    if (!index.isValid() || index.row() >= m_hits.size())
        return QVariant();
    const SearchHit& hit = m_hits.at(index.row());
    if (index.column() == 0) {
        if (nRole != Qt::DisplayRole && nRole != Qt::ToolTipRole)
            return QVariant();
        // value() gives an empty string for an index outside the folder list instead of failing.
        const QString strFolder = m_folders.value(hit.nFolder);
        if (nRole == Qt::ToolTipRole)
            return strFolder;
        // With root /a, the folder /a/b/c shows as b/c; a folder not below the root shows its last
        // name only.
        if (strFolder.startsWith(m_strRoot + u'/'))
            return strFolder.mid(m_strRoot.size() + 1);
        return QFileInfo(strFolder).fileName();
    }
    switch (nRole) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return hit.strLine;
    case HitRangeRole:
        // x is where the occurrence starts in strLine, y its length.
        return QPoint(hit.nLineStart, hit.nLineLength);
    default:
        return QVariant();
    }
}

QVariant CSearchHitModel::headerData(int nSection, Qt::Orientation orientation, int nRole) const {
    if (orientation != Qt::Horizontal || nRole != Qt::DisplayRole)
        return QVariant();
    return nSection == 0 ? QStringLiteral("場所") : QStringLiteral("行");
}
