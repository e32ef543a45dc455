/*
 * Draws a box, like a combo box, that shows a chosen folder and opens a CComboPopup holding a
 * CComboTree on a click or an Up or Down key. ShowChosen copies the tree's selection into the
 * box's label and icon and remembers the item in m_pShownItem, so a popup closed without choosing
 * restores that selection. s_pOpenBox, shared by all boxes, names the box whose popup is open; a
 * toggle while it is set only closes that popup. An accessibility factory, installed once,
 * presents the box to screen readers as a combo box whose child is the tree.
 */
#include "CTreeComboBox.h"

#include "CComboPopup.h"
#include "CComboTree.h"
#include "CTreeImageList.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <qdrawutil.h>

CTreeComboBox* CTreeComboBox::s_pOpenBox = nullptr;

namespace {

QFont BoxFont() {
    QFont font;
    font.setFamilies(QStringList{QStringLiteral("MS UI Gothic"), QStringLiteral("IPAPGothic"),
                                 QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP"),
                                 QStringLiteral("Sans Serif")});
    // A pixel size, like the fixed pixel insets of the label in resizeEvent.
    font.setPixelSize(12);
    font.setWeight(QFont::Normal);
    return font;
}

// A screen reader meets the box as a combo box: its value is the chosen folder and its one child
// is the drop-down tree (the label inside only paints the text).
class CTreeComboAccessible : public QAccessibleWidget {
public:
    explicit CTreeComboAccessible(CTreeComboBox* pBox)
        : QAccessibleWidget(pBox, QAccessible::ComboBox) {
        // Marks chosen() as a signal of this control for screen readers.
        addControllingSignal(QStringLiteral("chosen()"));
    }
    CTreeComboBox* Box() const { return static_cast<CTreeComboBox*>(widget()); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return Box()->GetShownText();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State st = QAccessibleWidget::state();
        st.expandable = true;
        // Expanded exactly while the popup is visible.
        st.expanded = Box()->IsDroppedDown();
        st.collapsed = !st.expanded;
        return st;
    }
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int nIndex) const override {
        return nIndex == 0 ? QAccessible::queryAccessibleInterface(Box()->GetDropDown()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* pChild) const override {
        return pChild && pChild->object() == Box()->GetDropDown() ? 0 : -1;
    }
    QStringList actionNames() const override {
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& strAction) override {
        if (strAction == showMenuAction() || strAction == pressAction())
            Box()->ToggleDropDown();
        else
            QAccessibleWidget::doAction(strAction);
    }
};

// Returns null for any other class or object, so Qt falls back to its usual interfaces.
QAccessibleInterface* TreeComboAccessibleFactory(const QString& strClass, QObject* pObject) {
    if (strClass == QLatin1String("CTreeComboBox"))
        if (auto* pBox = qobject_cast<CTreeComboBox*>(pObject))
            return new CTreeComboAccessible(pBox);
    return nullptr;
}

// Sends nothing while no assistive tool is listening.
void NotifyAccessible(QAccessibleEvent* pEvent) {
    if (QAccessible::isActive())
        QAccessible::updateAccessibility(pEvent);
}

} // namespace

CTreeComboBox::CTreeComboBox(QWidget* pParent) : QWidget(pParent) {
    // A function-local static installs the factory only once, at the first box constructed.
    static const bool s_bFactory = [] {
        QAccessible::installFactory(TreeComboAccessibleFactory);
        return true;
    }();
    (void)s_bFactory;
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent covers every pixel, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);

    m_pText = new QLabel(this);
    m_pText->setObjectName(QString::number(IDC_TEXT));
    m_pText->setFont(BoxFont());
    // Mouse presses pass through the label to the box, which handles them. The label only holds
    // the text; the frame, icon and button are painted by paintEvent.
    m_pText->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pText->setAutoFillBackground(false);
    m_pText->setTextFormat(Qt::PlainText);
    m_pText->raise();

    m_pPopup = new CComboPopup(this);
    // The tree is a child of the popup and the popup a child of the box, so deleting the box
    // deletes both.
    m_pTree = new CComboTree(this, m_pPopup);
    auto* pLayout = new QVBoxLayout(m_pPopup);
    pLayout->setContentsMargins(1, 1, 1, 1);
    pLayout->addWidget(m_pTree);
    // Focusing the popup focuses the tree, so keys reach the tree's handler.
    m_pPopup->setFocusProxy(m_pTree);
}

CTreeComboBox::~CTreeComboBox() {
    // Clears the shared pointer so a later toggle from another box does not reach this destroyed
    // one.
    if (s_pOpenBox == this)
        s_pOpenBox = nullptr;
    m_pShownItem = nullptr;
}

void CTreeComboBox::SetImageList(const CTreeImageList* pImages) {
    m_pImages = pImages;
    m_pTree->SetImageList(pImages);
}

QWidget* CTreeComboBox::GetPopup() const {
    return m_pPopup;
}

QString CTreeComboBox::GetShownText() const {
    return m_pText->text();
}

QSize CTreeComboBox::sizeHint() const {
    return QSize(120, 22);
}

void CTreeComboBox::InitBox(const QString& strRoot) {
    // Cleared before Build deletes the old items, so no pointer to a deleted item is kept.
    m_pShownItem = nullptr;
    m_pTree->Build(strRoot);
    ShowChosen();
}

void CTreeComboBox::ShowChosen() {
    // With nothing selected, the box shows empty text and no icon.
    m_pShownItem = m_pTree->GetSelectedItem();
    m_pText->setText(m_pShownItem ? m_pShownItem->text(0) : QString());
    m_icon = m_pShownItem ? m_pShownItem->icon(0) : QIcon();
    update();
    QAccessibleValueChangeEvent valueEvent(this, m_pText->text());
    NotifyAccessible(&valueEvent);
    if (m_pPopup->isVisible()) {
        // The flag tells OnDropDownHidden, which runs from the popup's hideEvent, that this close
        // comes with a choice, so it leaves the selection alone.
        m_bChoosing = true;
        m_pPopup->close();
        m_bChoosing = false;
    }
    // Emitted on every call, even when the choice did not change or nothing is selected.
    emit chosen();
}

bool CTreeComboBox::IsDroppedDown() const {
    return m_pPopup->isVisible();
}

void CTreeComboBox::ToggleDropDown() {
    // While any box's popup is open, the toggle only closes that popup; this covers the press that
    // closes a popup from its own box.
    if (s_pOpenBox) {
        s_pOpenBox->CloseDropDown();
        return;
    }
    // By default the popup is as wide as the box and DROP_DOWN_HEIGHT tall, with its top at the
    // box's bottom edge.
    QRect rcDrop(mapToGlobal(QPoint(0, height())), QSize(width(), DROP_DOWN_HEIGHT));
    // Drop up instead when the screen ends below the box.
    if (QScreen* pScreen = screen()) {
        const QRect rcScreen = pScreen->availableGeometry();
        // It moves up only when there is room for its full height above the box; its bottom is
        // then one pixel above the box's top. When neither side fits, it stays below.
        if (rcDrop.bottom() > rcScreen.bottom() &&
            mapToGlobal(QPoint(0, 0)).y() - DROP_DOWN_HEIGHT >= rcScreen.top())
            rcDrop.moveBottom(mapToGlobal(QPoint(0, 0)).y() - 1);
    }
    m_pPopup->setGeometry(rcDrop);
    s_pOpenBox = this;
    m_pPopup->show();
    // PopupFocusReason tells focusOutEvent not to close the popup that is just opening.
    m_pTree->setFocus(Qt::PopupFocusReason);
    QAccessible::State expanded;
    // A state change event carries the set of flags that changed, so both are marked.
    expanded.expanded = expanded.collapsed = true;
    QAccessibleStateChangeEvent stateEvent(this, expanded);
    NotifyAccessible(&stateEvent);
    if (QTreeWidgetItem* pSelected = m_pTree->GetSelectedItem())
        m_pTree->scrollToItem(pSelected);
    update();
}

void CTreeComboBox::CloseDropDown() {
    if (m_pPopup->isVisible())
        m_pPopup->close();
}

// After the popup closes, a copy of the key is sent to the box itself, where Qt's usual Tab
// handling moves the focus on from the box.
void CTreeComboBox::CloseDropDownAndForward(QKeyEvent* pEvent) {
    CloseDropDown();
    QKeyEvent forward(pEvent->type(), pEvent->key(), pEvent->modifiers(), pEvent->text());
    QCoreApplication::sendEvent(this, &forward);
}

// Runs for every way the popup hides: a choice, Esc, an outside press or a loss of focus.
void CTreeComboBox::OnDropDownHidden() {
    if (s_pOpenBox == this)
        s_pOpenBox = nullptr;
    // Closed without choosing: the shown folder is the selected one again.
    if (!m_bChoosing && m_pShownItem)
        m_pTree->SelectItem(m_pShownItem);
    // Resets the pressed look even if the release went to the popup.
    m_bPressed = 0;
    update();
    QAccessible::State expanded;
    expanded.expanded = expanded.collapsed = true;
    QAccessibleStateChangeEvent stateEvent(this, expanded);
    NotifyAccessible(&stateEvent);
}

void CTreeComboBox::resizeEvent(QResizeEvent* pEvent) {
    QWidget::resizeEvent(pEvent);
    // Insets of 22 on the left and 18 on the right keep the text clear of the icon and the arrow
    // button.
    m_pText->setGeometry(rect().adjusted(22, 4, -18, -4));
}

void CTreeComboBox::mousePressEvent(QMouseEvent* pEvent) {
    if (pEvent->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(pEvent);
        return;
    }
    // The arrow is drawn pressed only while this is set and the popup is open.
    m_bPressed = 1;
    ToggleDropDown();
    pEvent->accept();
}

void CTreeComboBox::mouseDoubleClickEvent(QMouseEvent* pEvent) {
    // A fast second click toggles again, like a separate press.
    mousePressEvent(pEvent);
}

void CTreeComboBox::mouseReleaseEvent(QMouseEvent* pEvent) {
    m_bPressed = 0;
    // Redraws the arrow raised again.
    if (IsDroppedDown())
        update();
    QWidget::mouseReleaseEvent(pEvent);
}

void CTreeComboBox::keyPressEvent(QKeyEvent* pEvent) {
    switch (pEvent->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Up and Down open a closed popup; when a popup is open, they close it.
        ToggleDropDown();
        pEvent->accept();
        return;
    case Qt::Key_Space:
        // The box is never pressed from the keyboard.
        pEvent->accept();
        return;
    default:
        QWidget::keyPressEvent(pEvent);
    }
}

void CTreeComboBox::focusOutEvent(QFocusEvent* pEvent) {
    QWidget::focusOutEvent(pEvent);
    update();
    // Focus lost to the opening popup keeps it open; any other focus loss closes it.
    if (pEvent->reason() != Qt::PopupFocusReason)
        CloseDropDown();
}

void CTreeComboBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    const QRect rc = rect();

    // Sunken edge, then the window colour inside it.
    qDrawWinPanel(&p, rc, pal, true);
    const QRect rcInner = rc.adjusted(2, 2, -2, -2);
    p.fillRect(rcInner, pal.color(QPalette::Base));

    if (!m_icon.isNull())
        m_icon.paint(&p, QRect(rcInner.left() + 1, rcInner.top(), 16, 16));

    // The arrow button: the inner rectangle's last 16 pixels.
    QRect rcButton = rcInner;
    // For example, an inner rectangle from 2 to 117 gives a button from 102 to 117. In a narrower
    // box, the button starts no further left than the inner rectangle.
    rcButton.setLeft(qMax(rcInner.left(), rcInner.right() - 15));
    int nShift = 0;
    // Drawn flat, with the arrow shifted one pixel down and right, only while pressed and open.
    if (m_bPressed && IsDroppedDown()) {
        qDrawPlainRect(&p, rcButton, pal.color(QPalette::Dark), 1, &pal.brush(QPalette::Button));
        nShift = 1;
    } else {
        qDrawWinButton(&p, rcButton, pal, false, &pal.brush(QPalette::Button));
    }

    // A downward triangle of four lines, 7, 5, 3 and 1 pixels wide, in the button's text colour
    // (black in the default palette, light in a dark one).
    p.setPen(pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    const int nLeft = rcButton.left() + nShift;
    const int nMiddle = rcButton.top() + rcButton.height() / 2 + nShift;
    // Row i runs from nLeft + i + 4 to nLeft − i + 10, so from 4 to 10, 5 to 9, 6 to 8 and 7 to 7,
    // on rows nMiddle − 2 to nMiddle + 1.
    for (int i = 0; i < 4; ++i) {
        const int y = nMiddle + i - 2;
        p.drawLine(nLeft + i + 4, y, nLeft - i + 10, y);
    }

    // Focus is visible: a dotted frame around the text, right of the icon.
    if (hasFocus() && !IsDroppedDown()) {
        // The frame starts 18 pixels into the inner rectangle, past the icon, and ends 2 pixels
        // before the button.
        const QRect rcFocus(QPoint(rcInner.left() + 18, rcInner.top() + 1),
                            QPoint(rcButton.left() - 2, rcInner.bottom() - 1));
        p.setPen(QPen(pal.color(QPalette::Text), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rcFocus.adjusted(0, 0, -1, -1));
    }
}

void CTreeComboBox::focusInEvent(QFocusEvent* pEvent) {
    // Repaints so the focus frame appears.
    QWidget::focusInEvent(pEvent);
    update();
}
