#pragma once

#include "tabs/CImageListCtrl.h"

#include <QHash>
#include <QIcon>

class QTreeView;

// The detail list: one row per listed picture with 名前 (and the file type's icon), サイズ and
// 更新日時, filled in by its own background loader. Rows keep the listing order; there is no
// sorting by column. Several rows may be selected, but commands act on the current item,
// which only mouse clicks change.
class CDetailList : public CImageListCtrl {
    Q_OBJECT
public:
    explicit CDetailList(QWidget* pParent = nullptr);
    ~CDetailList() override;

    QTreeView* GetTreeView() const;
    // "%Y/%m/%d %H:%M" of a local time; empty when the time is unknown.
    static QString TimeText(const QDateTime& time);

protected:
    CImageLoader::Work LoaderWork() const override;
    void ApplyLoaded(const LoadedItem& item) override;

private:
    QIcon IconFor(const QString& strName, const QString& strFallback);

    QHash<QString, QIcon> m_icons;
};
