#include "CScrapStatusBar.h"

#include "CCommandTable.h"
#include "controls/Pictures2x.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QResizeEvent>
#include <QSizeGrip>

// One pane of the status bar: an optional 16 x 16 icon followed by one line of text, drawn in a
// sunken frame of the pane's own width.
class CStatusPane : public QWidget {
public:
    CStatusPane(int nWidth, bool bShrinks, QWidget* pParent)
        : QWidget(pParent), m_nWidth(nWidth), m_bShrinks(bShrinks) {
        setSizePolicy(bShrinks ? QSizePolicy::Preferred : QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return QSize(m_nWidth, PaneHeight()); }
    // The prompt pane may be squeezed by a narrow window; the number panes keep their width.
    QSize minimumSizeHint() const override {
        return QSize(m_bShrinks ? 0 : m_nWidth, PaneHeight());
    }

    void SetText(const QString& strText) {
        const bool bChanged = strText != m_strText;
        const QString strOld = m_strText;
        m_strText = strText;
        update();
        // A screen reader hears the pane's value change.
        if (bChanged && QAccessible::isActive()) {
            QAccessibleValueChangeEvent valueEvent(this, strText);
            QAccessible::updateAccessibility(&valueEvent);
            QAccessibleTextUpdateEvent textEvent(this, 0, strOld, strText);
            QAccessible::updateAccessibility(&textEvent);
        }
    }
    // The icon, and the same drawn at twice the resolution for 2x screens (may be null).
    void SetIcon(const QPixmap& pixIcon, const QPixmap& pixIcon2x = QPixmap()) {
        m_pixIcon = pixIcon;
        m_pixIcon2x = pixIcon2x;
    }
    void ShowIcon(bool bShow) {
        m_bIconShown = bShow;
        update();
    }
    void SetWidth(int cx) {
        if (cx == m_nWidth)
            return;
        m_nWidth = cx;
        updateGeometry();
    }

    QString m_strText;
    QPixmap m_pixIcon, m_pixIcon2x;
    bool m_bIconShown = false;
    int m_nWidth;

    // A number pane is 117 pixels wide, or wider when its font needs more for the size of a
    // tall page ("1280 X 20000") beside the icon.
    int NumberPaneWidth() const {
        const int nText =
            fontMetrics().horizontalAdvance(QStringLiteral("0000 X 00000")) + 4 + 16 + 4 + 2;
        return qMax(int(CScrapStatusBar::NUMBER_PANE_WIDTH), nText);
    }

protected:
    void changeEvent(QEvent* pEvent) override {
        QWidget::changeEvent(pEvent);
        if (pEvent->type() == QEvent::FontChange && !m_bShrinks)
            SetWidth(NumberPaneWidth());
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect rc = rect();
        // A thin sunken frame: dark top and left, light bottom and right.
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(rc.topLeft(), rc.topRight());
        painter.drawLine(rc.topLeft(), rc.bottomLeft());
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(rc.bottomLeft(), rc.bottomRight());
        painter.drawLine(rc.topRight(), rc.bottomRight());

        int x = 4;
        if (m_bIconShown && !m_pixIcon.isNull()) {
            painter.drawPixmap(x, (rc.height() - 16) / 2, 16, 16,
                               PictureForRatio(m_pixIcon, m_pixIcon2x, devicePixelRatioF()));
            x += 16 + 4;
        }
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(x, 0, rc.width() - x - 2, rc.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_strText);
    }

private:
    int PaneHeight() const { return qMax(fontMetrics().height() + 6, 22); }

    bool m_bShrinks;
};

namespace {

// A pane is read as a label whose name says what it shows and whose value is its text; the
// text is also offered as read-only text, which is how a screen reader on the desktop reads a
// label's contents.
class CStatusPaneAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit CStatusPaneAccessible(CStatusPane* pPane)
        : QAccessibleWidget(pPane, QAccessible::StaticText) {}
    const QString& Text() const { return static_cast<CStatusPane*>(widget())->m_strText; }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return Text();
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return Text();
        return QAccessibleWidget::text(t);
    }

    // QAccessibleTextInterface: the pane's text, without caret or selection.
    QString text(int nStart, int nEnd) const override { return Text().mid(nStart, nEnd - nStart); }
    int characterCount() const override { return int(Text().size()); }
    void selection(int, int* pStart, int* pEnd) const override { *pStart = *pEnd = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int nOffset, int* pStart, int* pEnd) const override {
        *pStart = *pEnd = nOffset;
        return QString();
    }
};

QAccessibleInterface* StatusPaneAccessibleFactory(const QString&, QObject* pObject) {
    if (auto* pPane = dynamic_cast<CStatusPane*>(pObject))
        return new CStatusPaneAccessible(pPane);
    return nullptr;
}

const int kPaneIds[CScrapStatusBar::PANE_COUNT] = {0, CScrapStatusBar::ID_INDICATOR_POSITION,
                                                   CScrapStatusBar::ID_INDICATOR_RANGE,
                                                   CScrapStatusBar::ID_INDICATOR_SIZE};
const char* const kPaneIcons[CScrapStatusBar::PANE_COUNT] = {
    nullptr, ":/app/status_position.png", ":/app/status_range.png", ":/app/status_size.png"};
} // namespace

CScrapStatusBar::CScrapStatusBar(QWidget* pParent) : QStatusBar(pParent) {
    setObjectName(QStringLiteral("59393"));
    setAccessibleName(QStringLiteral("ステータス バー"));
    static const bool s_bFactory = [] {
        QAccessible::installFactory(StatusPaneAccessibleFactory);
        return true;
    }();
    (void)s_bFactory;
    for (int i = 0; i < PANE_COUNT; ++i) {
        const bool bPrompt = i == 0;
        m_pPanes[i] =
            new CStatusPane(bPrompt ? FIRST_PANE_WIDTH : NUMBER_PANE_WIDTH, bPrompt, this);
        if (!bPrompt)
            m_pPanes[i]->SetWidth(m_pPanes[i]->NumberPaneWidth());
        m_pPanes[i]->setObjectName(QString::number(kPaneIds[i]));
        // Panes 1 to 3 are named by what they show; the prompt pane by its text.
        if (!bPrompt)
            m_pPanes[i]->setAccessibleName(CCommandTable::CommandName(kPaneIds[i]));
        // The panes start empty; the view and the frame's update rules fill them.
        m_pPanes[i]->SetText(QString());
        m_pPanes[i]->ShowIcon(false);
        if (kPaneIcons[i]) {
            const QString strIcon = QString::fromLatin1(kPaneIcons[i]);
            m_pPanes[i]->SetIcon(QPixmap(strIcon), LoadPicture2x(strIcon));
        }
        // The number panes are permanent so that a command prompt covers only the prompt pane.
        if (bPrompt)
            addWidget(m_pPanes[i]);
        else
            addPermanentWidget(m_pPanes[i]);
    }
    m_pPanes[0]->SetText(IdleText());
    if (auto* pGrip = findChild<QSizeGrip*>())
        pGrip->setAccessibleName(QStringLiteral("ウィンドウの大きさを変える"));
}

CScrapStatusBar::~CScrapStatusBar() = default;

QString CScrapStatusBar::IdleText() {
    return QStringLiteral("レディ");
}

int CScrapStatusBar::CommandToIndex(int nID) {
    for (int i = 0; i < PANE_COUNT; ++i) {
        if (kPaneIds[i] == nID)
            return i;
    }
    return -1;
}

void CScrapStatusBar::ShowPaneValue(int nID, int a, int b) {
    int nPane = 0;
    if (nID == ID_INDICATOR_POSITION)
        nPane = 1;
    else if (nID == ID_INDICATOR_RANGE)
        nPane = 2;
    else if (nID == ID_INDICATOR_SIZE)
        nPane = 3;
    const QString strText = nID == ID_INDICATOR_POSITION ? QStringLiteral("%1, %2").arg(a).arg(b)
                                                         : QStringLiteral("%1 X %2").arg(a).arg(b);
    // The pane repaints with the next paint pass: the view may call this while it paints itself.
    CStatusPane* pPane = m_pPanes[nPane];
    if (nPane != 0)
        pPane->m_bIconShown = true;
    pPane->SetText(strText);
}

void CScrapStatusBar::ClearPane(int nID) {
    int nPane = 1;
    if (nID == ID_INDICATOR_RANGE)
        nPane = 2;
    else if (nID == ID_INDICATOR_SIZE)
        nPane = 3;
    CStatusPane* pPane = m_pPanes[nPane];
    pPane->m_bIconShown = false;
    pPane->SetText(QString());
}

void CScrapStatusBar::ResizeFirstPane() {
    int nOthers = 50;
    for (int i = 1; i < PANE_COUNT; ++i)
        nOthers += m_pPanes[i]->m_nWidth;
    const int cx = rect().width() - nOthers;
    if (cx > 100)
        m_pPanes[0]->SetWidth(cx);
}

QString CScrapStatusBar::GetPaneText(int nPane) const {
    if (nPane < 0 || nPane >= PANE_COUNT)
        return QString();
    return m_pPanes[nPane]->m_strText;
}

bool CScrapStatusBar::IsPaneIconShown(int nPane) const {
    if (nPane < 0 || nPane >= PANE_COUNT)
        return false;
    return m_pPanes[nPane]->m_bIconShown && !m_pPanes[nPane]->m_pixIcon.isNull();
}

int CScrapStatusBar::GetPaneWidth(int nPane) const {
    if (nPane < 0 || nPane >= PANE_COUNT)
        return 0;
    return m_pPanes[nPane]->m_nWidth;
}

void CScrapStatusBar::SetPaneWidth(int nPane, int cx) {
    if (nPane < 0 || nPane >= PANE_COUNT || cx < 0)
        return;
    m_pPanes[nPane]->SetWidth(cx);
}

void CScrapStatusBar::resizeEvent(QResizeEvent* pEvent) {
    QStatusBar::resizeEvent(pEvent);
    ResizeFirstPane();
}
