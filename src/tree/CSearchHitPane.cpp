/*
 * Connects a hit collector to the hit model and a list view. Start stops any running search,
 * resets the model and starts the collector. Each batch the collector reports is appended, and the
 * status line shows the running count. The collector's finished signal disables the stop button
 * and writes the final status. The button's enabled state also serves as the running flag, and
 * activating a row sends that row's folder, pattern, case flag and ordinal.
 */
#include "CSearchHitPane.h"

#include "CSearchHitDelegate.h"
#include "CSearchHitModel.h"
#include "textindex/CHitCollector.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

CSearchHitPane::CSearchHitPane(QWidget* pParent)
    : QWidget(pParent), m_pModel(new CSearchHitModel(this)), m_pCollector(new CHitCollector(this)),
      m_pView(new QTreeView(this)), m_pStatus(new QLabel(this)),
      m_pStop(new QPushButton(QStringLiteral("中止"), this)) {
    setObjectName(QStringLiteral("SearchHitPane"));
    m_pView->setObjectName(QStringLiteral("SearchHitList"));
    m_pView->setModel(m_pModel);
    // Only the line column gets the marking delegate; the folder column paints as usual.
    m_pView->setItemDelegateForColumn(1, new CSearchHitDelegate(m_pView));
    m_pView->setRootIsDecorated(false);
    m_pView->setUniformRowHeights(true); // many rows: no measuring of each
    m_pView->setAllColumnsShowFocus(true);
    m_pView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pView->header()->setStretchLastSection(true);
    m_pView->header()->resizeSection(0, 160);
    m_pView->setAccessibleName(QStringLiteral("検索結果"));
    m_pStop->setObjectName(QStringLiteral("SearchHitStop"));
    m_pStop->setEnabled(false);
    m_pStatus->setObjectName(QStringLiteral("SearchHitStatus"));

    auto* pTop = new QHBoxLayout;
    pTop->addWidget(m_pStatus, 1);
    pTop->addWidget(m_pStop);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(2, 2, 2, 2);
    pLayout->addLayout(pTop);
    pLayout->addWidget(m_pView, 1);

    connect(m_pStop, &QPushButton::clicked, this, &CSearchHitPane::Stop);
    connect(m_pCollector, &CHitCollector::hitsFound, this, [this](const QVector<SearchHit>& hits) {
        m_pModel->Append(hits);
        // Holds only for the first batch after a reset, when the row count equals the batch size.
        // Making row 0 current then gives the keyboard a row without a click.
        if (m_pModel->rowCount() == hits.size() && !m_pView->currentIndex().isValid())
            m_pView->setCurrentIndex(m_pModel->index(0, 0));
        ShowCount();
    });
    connect(m_pCollector, &CHitCollector::finished, this, &CSearchHitPane::OnFinished);
    connect(m_pView, &QTreeView::activated, this, [this](const QModelIndex& index) {
        if (!index.isValid())
            return;
        emit hitActivated(m_pModel->FolderOf(index.row()), m_strPattern, m_bMatchCase,
                          m_pModel->Hit(index.row()).nOrdinal);
    });
}

CSearchHitPane::~CSearchHitPane() {
    // The collector is a child of the pane and is deleted only after this body, so it is stopped
    // here while the pane is still whole.
    m_pCollector->Stop();
}

void CSearchHitPane::Start(const QString& strRoot, const QStringList& folders,
                           const QString& strPattern, bool bMatchCase) {
    // The old search is stopped before the model is reset. Pattern and case are stored before the
    // start because the activation handler reads them.
    m_pCollector->Stop();
    m_strPattern = strPattern;
    m_bMatchCase = bMatchCase;
    m_pModel->Reset(strRoot, folders);
    m_pStop->setEnabled(true);
    m_pStatus->setText(QStringLiteral("「%1」を検索しています…").arg(strPattern));
    m_pCollector->Start(folders, strPattern, bMatchCase);
}

void CSearchHitPane::Stop() {
    m_pCollector->Stop();
}

bool CSearchHitPane::IsRunning() const {
    // Start enables the button and only OnFinished disables it, so an enabled button means a
    // search lies between the two.
    return m_pStop->isEnabled();
}

QString CSearchHitPane::StatusText() const {
    return m_pStatus->text();
}

void CSearchHitPane::ShowCount() {
    m_pStatus->setText(QStringLiteral("「%1」を検索しています… %2 件")
                           .arg(m_strPattern)
                           .arg(m_pModel->rowCount()));
}

void CSearchHitPane::OnFinished(bool bComplete, int nHits) {
    m_pStop->setEnabled(false);
    // Completeness is checked before the limit, so a search that completes with exactly kMaxHits
    // shows the plain count. The limit message appears only for an incomplete search at or above
    // kMaxHits; any other incomplete search counts as stopped.
    if (nHits == 0 && bComplete)
        m_pStatus->setText(QStringLiteral("'%1' が見つかりません。").arg(m_strPattern));
    else if (bComplete)
        m_pStatus->setText(QStringLiteral("「%1」: %2 件").arg(m_strPattern).arg(nHits));
    else if (nHits >= CHitCollector::kMaxHits)
        m_pStatus->setText(
            QStringLiteral("「%1」: 最初の %2 件を表示しています").arg(m_strPattern).arg(nHits));
    else
        m_pStatus->setText(
            QStringLiteral("「%1」: 中止しました (%2 件)").arg(m_strPattern).arg(nHits));
    emit searchFinished();
}
