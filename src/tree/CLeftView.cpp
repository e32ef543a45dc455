#include "CLeftView.h"

#include "CFolderTreeCtrl.h"

#include <QVBoxLayout>

CLeftView::CLeftView(QWidget* pParent) : QWidget(pParent), m_pTree(new CFolderTreeCtrl(this)) {
    auto* pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->addWidget(m_pTree);
}
