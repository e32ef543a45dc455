#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <QPixmap>
#include <QStringList>
#include <QVector>

// The rows of an image list: row i is always listed file i. The thumbnail list shows column 0
// with its thumbnail; the detail list shows the three columns 名前, サイズ and 更新日時.
class CImageListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CImageListModel(int nColumns, QObject* pParent = nullptr);

    // Replaces every row (names in listing order); nothing is loaded yet.
    void SetNames(const QStringList& names);
    void Clear() { SetNames(QStringList()); }
    const QStringList& Names() const { return m_names; }
    void RemoveRow(int nRow);
    void RenameRow(int nRow, const QString& strName);

    // What the loader found for a row; the row counts as loaded from now on.
    void SetThumbnail(int nRow, const QPixmap& thumbnail);
    void SetDetails(int nRow, const QIcon& icon, const QString& strSize, const QString& strTime);
    // The row's file was read; bTooLarge: it was too large to be decoded.
    void MarkLoaded(int nRow, bool bTooLarge = false);
    bool IsLoaded(int nRow) const {
        return nRow >= 0 && nRow < m_rows.size() && m_rows[nRow].bLoaded;
    }
    // What the thumbnail list shows while a cell is not drawn (and for a file that does not
    // decode): an empty cell of the thumbnail's size.
    void SetPlaceholder(const QPixmap& placeholder) { m_placeholder = placeholder; }
    // What a read row without a thumbnail shows: a file that did not decode, one too large.
    void SetFailedPictures(const QPixmap& broken, const QPixmap& tooLarge) {
        m_broken = broken;
        m_tooLarge = tooLarge;
    }
    QPixmap Thumbnail(int nRow) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int nRole) const override;
    QVariant headerData(int nSection, Qt::Orientation orientation, int nRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // An edited label is never taken as it is: the list renames the file and changes the row
    // only when that worked.
    bool setData(const QModelIndex& index, const QVariant& value, int nRole) override;

signals:
    void renameRequested(int nRow, const QString& strNewName);

private:
    struct Row {
        QPixmap thumbnail;
        QIcon icon;
        QString strSize;
        QString strTime;
        bool bLoaded = false;
        bool bTooLarge = false;
    };
    int m_nColumns;
    QStringList m_names;
    QVector<Row> m_rows;
    QPixmap m_placeholder; // still being read
    QPixmap m_broken;
    QPixmap m_tooLarge;
};
