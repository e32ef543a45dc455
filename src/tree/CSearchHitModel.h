#pragma once

#include "textindex/CHitCollector.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

// The rows of the hit list: one occurrence each, in the order they were found (walk order).
// Column 0 is the folder below the scrapbook, column 1 the line; HitRangeRole gives where the
// occurrence stands in the line.
class CSearchHitModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum { HitRangeRole = Qt::UserRole + 1 };

    explicit CSearchHitModel(QObject* pParent = nullptr);

    // A new list: the folders the hits refer to, shown relative to strRoot.
    void Reset(const QString& strRoot, const QStringList& folders);
    void Append(const QVector<SearchHit>& hits);

    const SearchHit& Hit(int nRow) const { return m_hits.at(nRow); }
    QString FolderOf(int nRow) const { return m_folders.value(m_hits.at(nRow).nFolder); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int nRole = Qt::DisplayRole) const override;
    QVariant headerData(int nSection, Qt::Orientation orientation,
                        int nRole = Qt::DisplayRole) const override;

private:
    QString m_strRoot;
    QStringList m_folders;
    QVector<SearchHit> m_hits;
};
