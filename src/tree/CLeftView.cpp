/*
 * Builds the left pane: three picture buttons in a band across the top and the folder tree in a
 * framed area below it. Each button goes through RunTreeCommand to the tree's own command
 * handling, and the delete and rename buttons follow the tree's itemEditableChanged signal. The
 * tree's expand-all flag is read from the settings in the constructor and written back in the
 * destructor.
 */
#include "CLeftView.h"

#include "CFolderTreeCtrl.h"
#include "CPictureButton.h"
#include "controls/CommandIds.h"
#include "controls/ThemeColours.h"

#include <QPainter>
#include <QSettings>

namespace {

// The constructor and the destructor both open the store under these same fixed names, so the flag
// is written back where it was read.
QSettings TreeSettings() {
    return QSettings(QStringLiteral("コヴレーン"), QStringLiteral("モヴレル"));
}

const QString kExpandAllKey = QStringLiteral("SETTING/TREECTRL/IsExpandAll");

} // namespace

CLeftView::CLeftView(QWidget* pParent)
    : QWidget(pParent), m_pTree(new CFolderTreeCtrl(this)),
      m_pNewFolder(new CPictureButton(QStringLiteral(":/tree/newfolder"),
                                      QStringLiteral("新しいフォルダ"), this)),
      m_pDelete(new CPictureButton(QStringLiteral(":/tree/delete"), QStringLiteral("削除"), this)),
      m_pRename(
          new CPictureButton(QStringLiteral(":/tree/rename"), QStringLiteral("名前変更"), this)) {
    setObjectName(QStringLiteral("LeftView"));
    m_pNewFolder->setObjectName(QStringLiteral("NewFolderButton"));
    m_pDelete->setObjectName(QStringLiteral("DeleteButton"));
    m_pRename->setObjectName(QStringLiteral("RenameButton"));
    // The captions are part of the pictures; a screen reader needs them as names.
    m_pNewFolder->setAccessibleName(QStringLiteral("フォルダ作成"));
    m_pDelete->setAccessibleName(QStringLiteral("削除"));
    m_pRename->setAccessibleName(QStringLiteral("名前変更"));
    m_pTree->setAccessibleName(QStringLiteral("フォルダツリー"));
    // The header is hidden, but a screen reader still reads its one column; without a label it
    // would read "1".
    m_pTree->setHeaderLabel(QStringLiteral("フォルダ"));
    // Fixed places in the 36-pixel band painted by paintEvent.
    m_pNewFolder->move(3, 3);
    m_pDelete->move(97, 3);
    m_pRename->move(169, 3);
    // The pane draws the frame around the white area; the tree itself has none.
    m_pTree->setFrameShape(QFrame::NoFrame);
    // paintEvent fills every pixel (the band and the area below it), so Qt need not clear the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumWidth(60);

    {
        QSettings settings = TreeSettings();
        // When the key is missing, expand-all defaults to 1 (on).
        m_pTree->SetIsExpandAll(settings.value(kExpandAllKey, 1).toInt());
    }

    connect(m_pNewFolder, &QAbstractButton::clicked, this,
            [this]() { RunTreeCommand(ID_TREE_NEW_FOLDER); });
    connect(m_pDelete, &QAbstractButton::clicked, this,
            [this]() { RunTreeCommand(ID_TREE_DELETE); });
    connect(m_pRename, &QAbstractButton::clicked, this,
            [this]() { RunTreeCommand(ID_TREE_RENAME); });
    connect(m_pTree, &CFolderTreeCtrl::itemEditableChanged, this, [this](bool bEditable) {
        m_pDelete->setEnabled(bEditable);
        m_pRename->setEnabled(bEditable);
    });
}

CLeftView::~CLeftView() {
    QSettings settings = TreeSettings();
    settings.setValue(kExpandAllKey, m_pTree->IsExpandAll());
}

void CLeftView::RunTreeCommand(int nID) {
    // When OnUpdate returns false the tree gives no verdict on this id, and the command still
    // runs. Only a command that OnUpdate handles and reports as disabled is skipped.
    CCmdUI cmdUI(nID);
    if (m_pTree->OnUpdate(nID, cmdUI) && !cmdUI.m_bEnabled)
        return;
    // Focus goes to the tree before the command runs, so whatever the command starts there (a
    // label edit, for one) has the keyboard.
    m_pTree->setFocus();
    m_pTree->OnCommand(nID);
}

void CLeftView::resizeEvent(QResizeEvent* pEvent) {
    QWidget::resizeEvent(pEvent);
    // The tree is inset 5 pixels at the sides and starts at 40, just below the 36-pixel band,
    // which leaves a 4-pixel gap inside the frame. qMax keeps the size from going negative in a
    // pane narrower than 10 or lower than 40 pixels.
    m_pTree->setGeometry(5, 40, qMax(0, width() - 10), qMax(0, height() - 40));
}

void CLeftView::paintEvent(QPaintEvent* pEvent) {
    (void)pEvent;
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, width(), 36), BandColour(palette()));
    // The area round the tree is the tree's own ground (white in the default palette).
    const QRect rcRest(0, 36, width(), height() - 36);
    painter.fillRect(rcRest, palette().color(QPalette::Base));
    painter.setPen(IsDarkPalette(palette()) ? palette().color(QPalette::Mid)
                                            : QColor(164, 164, 164));
    // Shrinking the rectangle by one pixel keeps the right and bottom edges of the frame inside
    // the widget.
    painter.drawRect(rcRest.adjusted(0, 0, -1, -1));
}
