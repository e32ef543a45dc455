/*
 * Builds the main tool bar from the static s_items table, where each row becomes a gap, the zoom
 * box or a command's action taken from the CCommandTable with its picture. The pen command sits on
 * a CDropDownButton whose arrow press emits dropDown instead of opening a menu. The pen's current
 * picture is kept in m_nPenImage, apart from the table. Every button's icon is rebuilt from the
 * palette when the palette changes.
 */
#include "CPrintToolBar.h"

#include "AppPictures.h"
#include "CCommandTable.h"
#include "CZoomBox.h"
#include "controls/CommandIds.h"
#include "controls/ThemeColours.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QStyleOptionToolButton>

// Rows appear in display order; the row whose nID is 1 ends the table, and the 26 rows before it
// are the items.
const CPrintToolBar::Item CPrintToolBar::s_items[] = {
    {0, STYLE_SEPARATOR, 6},
    {ID_FILE_SAVE, STYLE_BUTTON, IMG_SAVE},
    {ID_FILE_EXPORT_PDF, STYLE_BUTTON, IMG_EXPORT_PDF},
    {0, STYLE_SEPARATOR, 6},
    {ID_FILE_PRINT, STYLE_BUTTON, IMG_PRINT},
    {ID_FILE_PRINT_PREVIEW, STYLE_BUTTON, IMG_PRINT_PREVIEW},
    {ID_FILE_PRINT_SETTINGS, STYLE_BUTTON, IMG_PRINT_SETTINGS},
    {0, STYLE_SEPARATOR, 6},
    {ID_CUTOUT, STYLE_BUTTON, IMG_CUTOUT},
    {ID_RANGE_SELECT, STYLE_BUTTON, IMG_RANGE_SELECT},
    {ID_RANGE_COPY, STYLE_BUTTON, IMG_RANGE_COPY},
    {ID_SHAPE_UNDO, STYLE_BUTTON, IMG_UNDO},
    {ID_SHAPE_REDO, STYLE_BUTTON, IMG_REDO},
    {0, STYLE_SEPARATOR, 6},
    {ID_ZOOM_OUT, STYLE_BUTTON, IMG_ZOOM_OUT},
    {IDC_ZOOM_BOX, STYLE_SEPARATOR, 70},
    {ID_ZOOM_IN, STYLE_BUTTON, IMG_ZOOM_IN},
    {0, STYLE_SEPARATOR, 6},
    {ID_PICTURE_DISPLAY, STYLE_BUTTON, IMG_PICTURE_DISPLAY},
    {0, STYLE_SEPARATOR, 6},
    {ID_TOOL_SELECT, STYLE_BUTTON, IMG_SHAPE_SELECT},
    {ID_TOOL_PEN, STYLE_BUTTON, IMG_PEN_FIRST},
    {ID_TOOL_ARROW, STYLE_BUTTON, IMG_ARROW},
    {ID_TOOL_TEXTBOX, STYLE_BUTTON, IMG_TEXTBOX},
    {0, STYLE_SEPARATOR, 6},
    {ID_OPEN_PAGE_ADDRESS, STYLE_BUTTON, IMG_OPEN_PAGE},
    {1, STYLE_BUTTON, 0},
};

// Counts rows up to the terminator row; the loop relies on that row being present to stop.
int CPrintToolBar::ItemCount() {
    int n = 0;
    while (s_items[n].nID != 1)
        ++n;
    return n;
}

CDropDownButton::CDropDownButton(QWidget* pParent) : QToolButton(pParent) {
    setPopupMode(QToolButton::MenuButtonPopup);
    // An empty menu only makes the style draw the arrow; the press is reported instead.
    setMenu(new QMenu(this));
}

// Asks the current style where it draws the arrow part, so the hit test in mousePressEvent matches
// what the user sees.
QRect CDropDownButton::ArrowRect() const {
    QStyleOptionToolButton option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButtonMenu, this);
}

void CDropDownButton::mousePressEvent(QMouseEvent* pEvent) {
    // A left press on the arrow is consumed even on a disabled button, so the empty menu never
    // opens; any other press goes to QToolButton as a normal click.
    if (pEvent->button() == Qt::LeftButton && ArrowRect().contains(pEvent->position().toPoint())) {
        if (isEnabled())
            emit dropDown();
        pEvent->accept();
        return;
    }
    QToolButton::mousePressEvent(pEvent);
}

namespace {
// A fixed-width gap between groups of buttons.
QWidget* MakeGap(int nWidth, QWidget* pParent) {
    auto* pGap = new QWidget(pParent);
    pGap->setFixedSize(nWidth, CPrintToolBar::BUTTON_HEIGHT);
    return pGap;
}
} // namespace

CPrintToolBar::CPrintToolBar(CCommandTable* pTable, QWidget* pParent)
    : QToolBar(pParent), m_pTable(pTable) {
    setObjectName(QString::number(IDC_MAIN_TOOLBAR));
    setWindowTitle(QStringLiteral("ツール バー"));
    setMovable(true);
    setFloatable(true);
    setIconSize(QSize(TOOLBAR_IMAGE_SIZE, TOOLBAR_IMAGE_SIZE));
    setContentsMargins(10 - 4, 1, 1, 1); // the handle takes the rest of the 10 pixels
    for (int n = 0; n < ItemCount(); ++n) {
        const Item& item = s_items[n];
        if (item.nStyle == STYLE_SEPARATOR) {
            // The zoom box takes its separator row's place and mirrors the IDC_ZOOM_BOX action:
            // tips once, enabled state now and on every changed signal.
            if (item.nID == IDC_ZOOM_BOX) {
                m_pZoomBox = new CZoomBox(this);
                QAction* pControl = m_pTable->Action(IDC_ZOOM_BOX);
                m_pZoomBox->setToolTip(pControl->toolTip());
                m_pZoomBox->setStatusTip(pControl->statusTip());
                m_pZoomBox->setEnabled(pControl->isEnabled());
                connect(pControl, &QAction::changed, m_pZoomBox,
                        [this, pControl] { m_pZoomBox->setEnabled(pControl->isEnabled()); });
                addWidget(m_pZoomBox);
            } else {
                // For a plain separator row, nImage is the gap's width, for example 6 pixels.
                addWidget(MakeGap(item.nImage, this));
            }
            continue;
        }
        QAction* pAction = m_pTable->Action(item.nID);
        pAction->setIcon(Icon(item.nImage));
        pAction->setIconVisibleInMenu(false);
        // The pen action goes on its own button instead of through addAction, so ButtonFor,
        // GetButtonImage and SetButtonImage handle ID_TOOL_PEN separately.
        if (item.nID == ID_TOOL_PEN) {
            m_pPenButton = new CDropDownButton(this);
            m_pPenButton->setDefaultAction(pAction);
            m_pPenButton->setAutoRaise(true);
            m_pPenButton->setIconSize(iconSize());
            m_pPenButton->setFixedHeight(BUTTON_HEIGHT);
            m_pPenButton->setObjectName(QString::number(item.nID));
            addWidget(m_pPenButton);
            m_nPenImage = item.nImage;
            continue;
        }
        addAction(pAction);
        // addAction makes the tool bar create a button for the action; it gets the fixed 27 x 26
        // size and the command id as its object name.
        if (QWidget* pButton = widgetForAction(pAction)) {
            pButton->setFixedSize(BUTTON_WIDTH, BUTTON_HEIGHT);
            pButton->setObjectName(QString::number(item.nID));
        }
    }
}

QToolButton* CPrintToolBar::ButtonFor(int nID) const {
    if (nID == ID_TOOL_PEN)
        return m_pPenButton;
    QAction* pAction = m_pTable->Action(nID);
    return pAction ? qobject_cast<QToolButton*>(widgetForAction(pAction)) : nullptr;
}

// For buttons other than the pen, this returns the table's picture even after SetButtonImage
// changed the icon; it returns -1 when no button row has the id.
int CPrintToolBar::GetButtonImage(int nID) const {
    if (nID == ID_TOOL_PEN)
        return m_nPenImage;
    for (int n = 0; n < ItemCount(); ++n) {
        if (s_items[n].nID == nID && s_items[n].nStyle == STYLE_BUTTON)
            return s_items[n].nImage;
    }
    return -1;
}

// Only the pen's new picture is remembered; for other buttons, ApplyIcons on the next palette
// change puts back the table's picture.
void CPrintToolBar::SetButtonImage(int nID, int nImage) {
    if (nID == ID_TOOL_PEN)
        m_nPenImage = nImage;
    if (QAction* pAction = m_pTable->Action(nID))
        pAction->setIcon(Icon(nImage));
}

QIcon CPrintToolBar::Icon(int nImage) const {
    // The dark-palette variant of the picture is chosen here, so the result depends on the palette
    // at the time of the call.
    const bool bDark = IsDarkPalette(palette());
    return ToolbarIcon(nImage, bDark, &palette());
}

void CPrintToolBar::ApplyIcons() {
    for (int n = 0; n < ItemCount(); ++n) {
        const Item& item = s_items[n];
        if (item.nStyle != STYLE_BUTTON)
            continue;
        if (QAction* pAction = m_pTable->Action(item.nID))
            pAction->setIcon(Icon(item.nID == ID_TOOL_PEN ? m_nPenImage : item.nImage));
    }
}

void CPrintToolBar::changeEvent(QEvent* pEvent) {
    // The base class runs first so that Icon reads the new palette.
    QToolBar::changeEvent(pEvent);
    if (pEvent->type() == QEvent::PaletteChange)
        ApplyIcons();
}
