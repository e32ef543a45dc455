/*
 * Draws the four scrap tabs as picture buttons and switches among the tab views below them.
 * CSkinButton takes its pictures from resources, with sharper versions for dense screens, draws
 * its own picture when a resource is missing, and caches dark-palette versions. CSBTabCtrl keeps
 * one button and one registered view per tab. LayoutButtons shows only the tabs the document has
 * content for. SelectTab settles on a tab with content, mirrors it into the document's m_nCurTab,
 * and sets up the view, the frame's menu and the zoom box. Menu commands and Ctrl+Tab reach tabs
 * through OnCommand and GoToTab, which count tabs as shown only after SetReady(true).
 */
#include "CSBTabCtrl.h"

#include "CMovrelDoc.h"
#include "CScrapFrame.h"
#include "controls/CommandIds.h"
#include "controls/Pictures2x.h"
#include "controls/ThemeColours.h"
#include "page/CSBImage.h"
#include "pageview/CAllView.h"
#include "tabs/CImagesView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QBitmap>
#include <QFile>
#include <QPainter>
#include <QPainterPath>

namespace {

// Indexed by CSkinButton::State (0 normal, 1 pressed, 2 hover); each entry names that state's
// resource picture.
const char* const kStates[] = {"normal", "pressed", "hover"};

// A stand-in picture drawn at run time when the resource is missing.
QPixmap DrawTabPicture(const QString& strLabel, int nState) {
    QPixmap pix(CSBTabCtrl::BUTTON_WIDTH, CSBTabCtrl::BUTTON_HEIGHT);
    pix.fill(Qt::transparent);
    QPainter painter(&pix);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The outline runs 8 pixels below the picture, so the lower corners are cut off and the tab
    // looks open at the bottom. State 0 is grey; pressed and hover share the lighter gradient.
    path.addRoundedRect(QRectF(0.5, 0.5, pix.width() - 1, pix.height() + 8), 7, 7);
    const QColor top = nState == 0 ? QColor(226, 226, 226) : QColor(255, 255, 255);
    const QColor bottom = nState == 0 ? QColor(188, 188, 188) : QColor(214, 228, 246);
    QLinearGradient gradient(0, 0, 0, pix.height());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.fillPath(path, gradient);
    painter.setPen(QColor(90, 90, 90));
    painter.drawPath(path);
    painter.setPen(nState == 0 ? QColor(60, 60, 60) : QColor(0, 0, 0));
    painter.drawText(pix.rect(), Qt::AlignCenter, strLabel);
    return pix;
}

QPixmap LoadTabPicture(int nTab, int nState, const QString& strLabel) {
    // For example, tab 2 in state 1 gives ":/doc/tab_2_pressed.png".
    const QString strPath =
        QStringLiteral(":/doc/tab_%1_%2.png").arg(nTab).arg(QLatin1String(kStates[nState]));
    QPixmap pix;
    // A missing or unreadable resource falls back to the drawn picture.
    if (QFile::exists(strPath) && pix.load(strPath))
        return pix;
    return DrawTabPicture(strLabel, nState);
}

// One label per tab index, in ButtonId's order; used for the drawn picture, the tooltip and the
// accessible name.
const char* const kLabels[] = {"全体", "コピー", "テキスト", "画像"};

// A tab button is read as a page tab, the shown tab as the selected one (so that a screen
// reader tells which tab Ctrl+Tab brought), and is pressed by its one action.
class CSkinButtonAccessible : public QAccessibleWidget {
public:
    explicit CSkinButtonAccessible(CSkinButton* pButton)
        : QAccessibleWidget(pButton, QAccessible::PageTab) {}
    QAccessible::State state() const override {
        QAccessible::State st = QAccessibleWidget::state();
        st.selectable = true;
        // SelectTab highlights only the shown tab, so exactly that button reads as selected.
        st.selected = static_cast<CSkinButton*>(widget())->IsHighlighted();
        return st;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& strAction) override {
        if (strAction == pressAction())
            static_cast<CSkinButton*>(widget())->click();
    }
};

// Asked for every object; null for anything but a CSkinButton leaves other widgets to Qt's own
// interfaces.
QAccessibleInterface* SkinButtonAccessibleFactory(const QString&, QObject* pObject) {
    if (auto* pButton = qobject_cast<CSkinButton*>(pObject))
        return new CSkinButtonAccessible(pButton);
    return nullptr;
}

} // namespace

CSkinButton::CSkinButton(int nTab, const QString& strLabel, QWidget* pParent)
    : QAbstractButton(pParent) {
    // The static is initialised once per run, so only the first button installs the factory.
    static const bool s_bFactory = [] {
        QAccessible::installFactory(SkinButtonAccessibleFactory);
        return true;
    }();
    (void)s_bFactory;
    m_pixNormal = LoadTabPicture(nTab, 0, strLabel);
    m_pixPressed = LoadTabPicture(nTab, 1, strLabel);
    m_pixHover = LoadTabPicture(nTab, 2, strLabel);
    // Found by the same resource names; CurrentPicture picks between these and the normal pictures
    // by the screen's pixel ratio.
    for (int nState = 0; nState < 3; ++nState)
        m_pix2x[nState] = LoadPicture2x(
            QStringLiteral(":/doc/tab_%1_%2.png").arg(nTab).arg(QLatin1String(kStates[nState])));
    setToolTip(strLabel);
    setAccessibleName(strLabel);
    setFocusPolicy(Qt::NoFocus);
    // Sized to the normal picture first; a mask resource, when present, sets the size instead.
    resize(m_pixNormal.size());
    // The mask's white pixels lie outside the button.
    QImage mask;
    if (QFile::exists(QStringLiteral(":/doc/tab_mask.png")) &&
        mask.load(QStringLiteral(":/doc/tab_mask.png"))) {
        resize(mask.size());
        setMask(QBitmap::fromImage(mask.convertToFormat(QImage::Format_Mono)));
    } else {
        // Without a mask resource, the normal picture's transparent pixels cut the shape; for a
        // drawn picture that is the rounded outline.
        setMask(m_pixNormal.mask());
    }
}

void CSkinButton::SetHighlight(bool bOn) {
    const bool bChanged = bOn != m_bHighlight;
    m_bHighlight = bOn;
    // Screen readers hear only a real change of selection, and only while accessibility is active;
    // the repaint happens either way.
    if (bChanged && QAccessible::isActive()) {
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
    repaint();
}

int CSkinButton::State() const {
    // Pressed wins; the highlighted current tab uses the hover picture, so it looks the same as a
    // hovered one.
    return isDown() ? 1 : (m_bHighlight || m_bHover) ? 2 : 0;
}

const QPixmap& CSkinButton::CurrentPicture(qreal dRatio) const {
    const int nState = State();
    return PictureForRatio(nState == 1   ? m_pixPressed
                           : nState == 2 ? m_pixHover
                                         : m_pixNormal,
                           m_pix2x[nState], dRatio);
}

void CSkinButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPixmap& pixShown = CurrentPicture(devicePixelRatioF());
    // Drawn at the button's size whatever the picture's ratio.
    const QRect rcButton(QPoint(0, 0), m_pixNormal.size());
    if (!IsDarkPalette(palette())) {
        painter.drawPixmap(rcButton, pixShown);
        return;
    }
    // Dark pictures are cached per scale (0 at ratio 1, 1 above) and per state, and built only on
    // first use; changeEvent drops them all on a palette change so they are rebuilt.
    const int nScale = pixShown.devicePixelRatio() > 1 ? 1 : 0;
    const int nState = State();
    QPixmap& dark = m_pixDark[nScale][nState];
    if (dark.isNull())
        dark = DarkButtonPicture(pixShown, palette(), nState != 0);
    painter.drawPixmap(rcButton, dark);
}

void CSkinButton::changeEvent(QEvent* pEvent) {
    if (pEvent->type() == QEvent::PaletteChange)
        for (auto& pictures : m_pixDark)
            for (QPixmap& pix : pictures)
                pix = QPixmap();
    QAbstractButton::changeEvent(pEvent);
}

void CSkinButton::enterEvent(QEnterEvent* pEvent) {
    m_bHover = true;
    update();
    QAbstractButton::enterEvent(pEvent);
}

void CSkinButton::leaveEvent(QEvent* pEvent) {
    m_bHover = false;
    update();
    QAbstractButton::leaveEvent(pEvent);
}

// Buttons start hidden and are placed only provisionally; LayoutButtons decides which show. Each
// button's object name is its command id as text, and clicks go through OnButton with that id.
CSBTabCtrl::CSBTabCtrl(QWidget* pParent) : QWidget(pParent) {
    setObjectName(QStringLiteral("1014"));
    for (int nTab = 0; nTab < TAB_COUNT; ++nTab) {
        auto* pButton = new CSkinButton(nTab, QString::fromUtf8(kLabels[nTab]), this);
        pButton->setObjectName(QString::number(ButtonId(nTab)));
        // The left margin equals the top margin, the same as in LayoutButtons.
        pButton->move(BUTTON_TOP + nTab * BUTTON_WIDTH, BUTTON_TOP);
        const int nID = ButtonId(nTab);
        connect(pButton, &QAbstractButton::clicked, this, [this, nID] { OnButton(nID); });
        pButton->hide();
        m_pButtons[nTab] = pButton;
    }
}

// Maps a tab index to its command id; an index outside 0..TAB_COUNT-1 gives 0.
int CSBTabCtrl::ButtonId(int nTab) {
    static const int s_ids[TAB_COUNT] = {IDC_TAB_ALL, IDC_TAB_COPY, IDC_TAB_TEXT, IDC_TAB_IMAGES};
    return nTab >= 0 && nTab < TAB_COUNT ? s_ids[nTab] : 0;
}

int CSBTabCtrl::ViewTop() const {
    // Views start just below the first button, whether or not it is shown; every button has the
    // same top.
    return m_pButtons[0]->geometry().bottom() + 1;
}

// Reparents the view into the strip and fits it below the buttons, hidden until ShowTabView shows
// its tab. Registering a tab again replaces only the pointer.
void CSBTabCtrl::RegisterView(int nTab, QWidget* pView) {
    if (nTab < 0 || nTab >= TAB_COUNT || !pView)
        return;
    if (pView->parentWidget() != this)
        pView->setParent(this);
    m_pViews[nTab] = pView;
    const int nTop = ViewTop();
    pView->setGeometry(0, nTop, width(), qMax(0, height() - nTop));
    pView->hide();
}

// The pictures count once ready, the text and images by the document's flags; without a document,
// nothing counts.
bool CSBTabCtrl::HasContent(int nTab) const {
    if (!m_pDoc)
        return false;
    switch (nTab) {
    case 0:
        return CMovrelDoc::IsImageReady(m_pDoc->GetWholeImage());
    case 1:
        return CMovrelDoc::IsImageReady(m_pDoc->GetCopyImage());
    case 2:
        return m_pDoc->m_bHasText;
    case 3:
        return m_pDoc->m_bHasImages;
    default:
        return false;
    }
}

// The wanted tab falls back to the whole page when out of range or when its button is hidden, then
// moves right to the first tab with content. For example, tab 1 whose copy is not ready, with text
// present, ends at 2. With no content anywhere it wraps to 0 and stops.
void CSBTabCtrl::SelectTab() {
    if (!m_pDoc)
        return;
    if (m_nCurTab < 0 || m_nCurTab >= TAB_COUNT || m_pButtons[m_nCurTab]->isHidden())
        m_nCurTab = 0;
    while (!HasContent(m_nCurTab)) {
        ++m_nCurTab;
        if (m_nCurTab >= TAB_COUNT) {
            m_nCurTab = 0;
            break;
        }
    }
    // The document keeps the same index, so its own checks, such as leaving a tab that lost its
    // content, see the shown tab.
    m_pDoc->m_nCurTab = m_nCurTab;

    for (int nTab = 0; nTab < TAB_COUNT; ++nTab)
        m_pButtons[nTab]->SetHighlight(nTab == m_nCurTab);

    ShowTabView(m_nCurTab);
    if (m_pFrame)
        m_pFrame->ShowSearchBar(m_nCurTab == 2);

    // ShowTabView has just shown this view; a tab found to hold nothing is hidden again, so the
    // grey background shows instead.
    QWidget* pView = m_pViews[m_nCurTab];
    switch (m_nCurTab) {
    case 0:
        if (CMovrelDoc::IsImageReady(m_pDoc->GetWholeImage()))
            m_pDoc->SetActiveImage(0);
        else if (pView)
            pView->hide();
        break;
    case 1:
        m_pDoc->SetActiveImage(1);
        break;
    case 2:
        if (!m_pDoc->m_bHasText && pView)
            pView->hide();
        break;
    case 3: {
        CImagesView* pImages = m_pDoc->GetImagesView();
        const bool bShown = pImages ? pImages->ShowCurrentMode() : false;
        m_pDoc->m_bHasImages = bShown;
        if (!bShown && pView)
            pView->hide();
        // Only now is it known whether the images tab shows anything, so the buttons are laid out
        // again to show or hide its button.
        LayoutButtons();
        break;
    }
    default:
        break;
    }

    if (m_pFrame) {
        m_pFrame->SetMenuForTab(m_nCurTab);
        const CAllView* pCurView = m_pDoc->GetCurView();
        const CSBImage* pImage = pCurView ? pCurView->m_pImage : nullptr;
        // With no current view or picture, the zoom box reads 100.
        m_pFrame->SetZoomText(pImage ? pImage->Zoom() : 100);
        m_pFrame->RequestIdleUpdate();
    }
}

// Shown buttons are packed left to right with no gaps, all at the first button's size: without a
// copy, the text button moves into the copy's place. Here the copy counts by m_bHasCopy, not by a
// ready picture as in HasContent.
void CSBTabCtrl::LayoutButtons() {
    const QSize size = m_pButtons[0]->size();
    int x = BUTTON_TOP;
    const bool bShow[TAB_COUNT] = {
        m_pDoc && CMovrelDoc::IsImageReady(m_pDoc->GetWholeImage()),
        m_pDoc && m_pDoc->m_bHasCopy,
        m_pDoc && m_pDoc->m_bHasText,
        m_pDoc && m_pDoc->m_bHasImages,
    };
    for (int nTab = 0; nTab < TAB_COUNT; ++nTab) {
        if (bShow[nTab]) {
            m_pButtons[nTab]->setGeometry(x, BUTTON_TOP, size.width(), size.height());
            m_pButtons[nTab]->show();
            x += size.width();
        } else {
            m_pButtons[nTab]->hide();
        }
    }
}

void CSBTabCtrl::ShowTabView(int nTab) {
    if (nTab < 0 || nTab >= TAB_COUNT)
        return;
    // Hides every other view before showing this one, so only one tab's view is visible.
    for (int n = 0; n < TAB_COUNT; ++n) {
        if (m_pViews[n] && n != nTab)
            m_pViews[n]->hide();
    }
    if (m_pViews[nTab]) {
        m_pViews[nTab]->show();
        m_pViews[nTab]->raise();
    }
    if (m_pFrame)
        m_pFrame->ShowSearchBar(m_nCurTab == 2);
}

// An id that matches no tab is ignored, and the current tab stays.
void CSBTabCtrl::OnButton(int nButtonID) {
    for (int nTab = 0; nTab < TAB_COUNT; ++nTab) {
        if (ButtonId(nTab) == nButtonID) {
            m_nCurTab = nTab;
            SelectTab();
            return;
        }
    }
}

bool CSBTabCtrl::IsTabShown(int nTab) const {
    // No tab counts as shown until SetReady(true), so menu commands and Ctrl+Tab do nothing before
    // a folder has opened.
    return m_bReady && nTab >= 0 && nTab < TAB_COUNT && !m_pButtons[nTab]->isHidden();
}

int CSBTabCtrl::StepTab(int nStep) const {
    for (int n = 1; n < TAB_COUNT; ++n) {
        // The double modulo keeps a backward step in range: from tab 0 with step -1, n=1 gives
        // ((0-1)%4+4)%4 = 3. Tries each other tab in turn and returns -1 when none is shown.
        const int nTab = ((m_nCurTab + n * nStep) % TAB_COUNT + TAB_COUNT) % TAB_COUNT;
        if (IsTabShown(nTab))
            return nTab;
    }
    return -1;
}

bool CSBTabCtrl::OnUpdate(int nID, CCmdUI& cmdUI) {
    // Relies on the four tab command ids being consecutive in tab order, so nID - ID_VIEW_TAB_ALL
    // is the tab index.
    if (nID >= ID_VIEW_TAB_ALL && nID <= ID_VIEW_TAB_IMAGES) {
        const int nTab = nID - ID_VIEW_TAB_ALL;
        cmdUI.Show(IsTabShown(nTab));
        cmdUI.Enable(IsTabShown(nTab));
        cmdUI.SetRadio(IsTabShown(nTab) && nTab == m_nCurTab);
        return true;
    }
    if (nID == ID_VIEW_NEXT_TAB || nID == ID_VIEW_PREV_TAB) {
        // One test serves both directions: any other shown tab can be reached either way round.
        cmdUI.Enable(StepTab(1) >= 0);
        return true;
    }
    return false;
}

bool CSBTabCtrl::OnCommand(int nID) {
    if (nID >= ID_VIEW_TAB_ALL && nID <= ID_VIEW_TAB_IMAGES)
        GoToTab(nID - ID_VIEW_TAB_ALL);
    else if (nID == ID_VIEW_NEXT_TAB || nID == ID_VIEW_PREV_TAB)
        GoToTab(StepTab(nID == ID_VIEW_NEXT_TAB ? 1 : -1));
    else
        return false;
    return true;
}

void CSBTabCtrl::GoToTab(int nTab) {
    if (!IsTabShown(nTab))
        return;
    // Keys typed in the old tab's view go on in the new one; focus elsewhere (the tree, the
    // search box) stays where it is.
    QWidget* pFocus = QApplication::focusWidget();
    // Read before OnButton, because hiding the old view takes the focus away from it.
    const bool bFocusInViews = pFocus && isAncestorOf(pFocus);
    OnButton(ButtonId(nTab));
    QWidget* pView = m_pViews[m_nCurTab];
    if (bFocusInViews && pView && !pView->isHidden())
        pView->setFocus(Qt::TabFocusReason);
}

void CSBTabCtrl::PlaceViews() {
    const int nTop = ViewTop();
    for (QWidget* pView : m_pViews) {
        if (pView)
            pView->setGeometry(0, nTop, width(), qMax(0, height() - nTop));
    }
}

void CSBTabCtrl::resizeEvent(QResizeEvent* pEvent) {
    QWidget::resizeEvent(pEvent);
    // Before SetReady, views are not refitted on resize; RegisterView fitted each one when it was
    // registered.
    if (m_bReady)
        PlaceViews();
}

void CSBTabCtrl::paintEvent(QPaintEvent*) {
    // The band behind the buttons and whatever no view covers are grey, so a folder without
    // content shows a plain grey pane.
    QPainter painter(this);
    painter.fillRect(rect(), BandColour(palette()));
}
