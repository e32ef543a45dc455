/*
 * Keeps a text edit laid over one text box in the page view's viewport and writes its text into
 * the box on every change. Place maps the box's picture rectangle and font size through the
 * image's view scale and the scroll position. Mouse input reaches it either through its own event
 * filter or from the view via the Take methods; both go to OnPress, OnMove and OnRelease, which
 * start, follow and finish a move or border resize and write each step into the box through
 * CommitRect. Events none of these claims go on to the plain text edit for caret and selection.
 */
#include "pageview/CTextBoxEdit.h"

#include "page/CSBImage.h"
#include "pageview/CAllView.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextDocument>

namespace {

// With 4, a 100-pixel-wide window treats x 0 to 3 as its left border and 96 to 99 as its right.
constexpr int kGrip = 4; // how far inside the window its border can be taken

} // namespace

CTextBoxEdit::CTextBoxEdit(CAllView& view, CSBImage& image, CTextBox& box)
    : QPlainTextEdit(view.viewport()), m_view(view), m_image(image), m_box(box) {
    setObjectName(QString::number(box.ControlId()));
    setAccessibleName(QStringLiteral("テキストボックス"));
    // A one-pixel border and a margin put the text where it is painted when hidden.
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setPlainText(box.Text());
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    // Both the edit and its viewport are filtered, because the frame's border lies outside the
    // viewport and the text inside it.
    viewport()->installEventFilter(this);
    installEventFilter(this);
    // A movable box takes no focus, so pressing it to move it puts no caret in it.
    if (box.IsMovable())
        setFocusPolicy(Qt::NoFocus);
    // Each edit is copied into the box and reported through ChangedOutsideHistory rather than as a
    // history step.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        m_box.SetText(toPlainText());
        m_image.ChangedOutsideHistory();
    });
    Place();
}

CTextBoxEdit::~CTextBoxEdit() = default;

// The box's picture rectangle is turned into view coordinates, then shifted by the scroll position
// into the viewport the edit is a child of.
QRect CTextBoxEdit::WindowRectInView() const {
    return m_image.PictureToView(m_box.Rect()).translated(-m_view.ScrollPosition());
}

void CTextBoxEdit::Place() {
    // The box is kept in picture pixels: its window, text and margin follow the zoom.
    const double dScale = m_image.ViewScale();
    // Box font size 12 at scale 1.5 gives 18 pixels; at scale 0.05 it gives 1, the floor. The font
    // is replaced only when the size changes.
    const int nPixelSize = qMax(1, qRound(m_box.FontSize() * dScale));
    if (font().pixelSize() != nPixelSize)
        setFont(CTextBox::Font(nPixelSize));
    // The scaled inset less the one-pixel frame, never below 0.
    document()->setDocumentMargin(qMax(0.0, CTextBox::TEXT_INSET * dScale - 1));
    setGeometry(WindowRectInView());
}

// Corners are tested before edges, so a point in both the left and top strips gives 4, not 0. In a
// 100 x 50 window, (2, 48) gives 7 and (50, 2) gives 1.
int CTextBoxEdit::BorderHit(const QPoint& pt) const {
    const int w = width(), h = height();
    const bool bLeft = pt.x() < kGrip, bRight = pt.x() >= w - kGrip;
    const bool bTop = pt.y() < kGrip, bBottom = pt.y() >= h - kGrip;
    if (bLeft && bTop)
        return 4;
    if (bRight && bTop)
        return 5;
    if (bRight && bBottom)
        return 6;
    if (bLeft && bBottom)
        return 7;
    if (bLeft)
        return 0;
    if (bTop)
        return 1;
    if (bRight)
        return 2;
    if (bBottom)
        return 3;
    return -1;
}

// Only the edges the code names follow pt; the others keep rc's. Code 5 with pt (80, 5) sets right
// to 80 and top to 5. Codes outside 0 to 7 keep all edges.
QRect CTextBoxEdit::ResizedRect(const QRect& rc, int nCode, const QPoint& pt) {
    int l = rc.left(), t = rc.top(), r = RectRight(rc), b = RectBottom(rc);
    switch (nCode) {
    case 0:
        l = pt.x();
        break;
    case 1:
        t = pt.y();
        break;
    case 2:
        r = pt.x();
        break;
    case 3:
        b = pt.y();
        break;
    case 4:
        l = pt.x();
        t = pt.y();
        break;
    case 5:
        r = pt.x();
        t = pt.y();
        break;
    case 6:
        r = pt.x();
        b = pt.y();
        break;
    case 7:
        l = pt.x();
        b = pt.y();
        break;
    default:
        break;
    }
    return RectFromEdges(l, t, r, b);
}

// Undoes WindowRectInView: adds the scroll position back, converts both corners through
// ViewToPicture, sets the box inside EditShape, then Place snaps the window to the converted
// rectangle.
void CTextBoxEdit::CommitRect(const QRect& rcWindow) {
    const QRect rcLogical = rcWindow.translated(m_view.ScrollPosition());
    const QPoint ptTopLeft = m_image.ViewToPicture(rcLogical.topLeft());
    const QPoint ptBottomRight =
        m_image.ViewToPicture(QPoint(RectRight(rcLogical), RectBottom(rcLogical)));
    m_image.EditShape(&m_box, [&] {
        m_box.SetRect(
            RectFromEdges(ptTopLeft.x(), ptTopLeft.y(), ptBottomRight.x(), ptBottomRight.y()));
    });
    Place();
}

void CTextBoxEdit::UpdateCursor(const QPoint& ptEdit) {
    QCursor cursor(Qt::IBeamCursor);
    // During a resize the code from the press is kept, so the cursor keeps its resize shape after
    // the pointer leaves the border strip. A movable box shows the move cursor; inside a fixed box
    // it is the I-beam.
    const int nCode = m_nResizing >= 0 ? m_nResizing : BorderHit(ptEdit);
    if (m_box.IsMovable() && m_nResizing < 0)
        cursor = m_view.m_curMove;
    else if (nCode == 0 || nCode == 2)
        cursor = m_view.m_curSizeWE;
    else if (nCode == 1 || nCode == 3)
        cursor = m_view.m_curSizeNS;
    else if (nCode == 4 || nCode == 6)
        cursor = m_view.m_curSizeNWSE;
    else if (nCode == 5 || nCode == 7)
        cursor = m_view.m_curSizeNESW;
    // Set on both the viewport and the frame so text and border show the same cursor.
    viewport()->setCursor(cursor);
    setCursor(cursor);
}

bool CTextBoxEdit::OnPress(const QPoint& ptEdit, const QPoint& ptGlobal) {
    // Drags are followed in the view's coordinates: the window itself moves under them.
    const QPoint ptView = m_view.viewport()->mapFromGlobal(ptGlobal);
    const int nCode = BorderHit(ptEdit);
    // Border presses resize only fixed boxes; in a movable box any press, border or not, starts a
    // move. A press in a fixed box's text returns false and goes to the caret.
    if (nCode >= 0 && !m_box.IsMovable()) {
        m_nResizing = nCode;
    } else if (m_box.IsMovable()) {
        // The select tool: this box alone is selected, and it moves.
        m_image.DeselectAll();
        m_box.SetSelected(1);
        m_bMoving = true;
    } else {
        return false;
    }
    // The press point and both rectangles are kept so each move is computed from the start of the
    // drag, not from the previous step.
    m_ptDragStart = ptView;
    m_rcDragStart = geometry();
    m_rcBoxStart = m_box.Rect();
    return true;
}

bool CTextBoxEdit::OnMove(const QPoint& ptEdit, const QPoint& ptGlobal, Qt::MouseButtons buttons) {
    if (!IsDragging()) {
        UpdateCursor(ptEdit);
        return false;
    }
    // Without the left button the drag stays claimed but nothing changes until the release.
    if (!(buttons & Qt::LeftButton))
        return true;
    const QPoint ptView = m_view.viewport()->mapFromGlobal(ptGlobal);
    // A move shifts the starting window by the pointer's offset: press at (100, 100), pointer at
    // (130, 90) moves it by (30, -10). A resize is normalized, so dragging the left edge past the
    // right one yields a valid rectangle.
    if (m_bMoving)
        CommitRect(m_rcDragStart.translated(ptView - m_ptDragStart));
    else
        CommitRect(ResizedRect(m_rcDragStart, m_nResizing, ptView).normalized());
    return true;
}

bool CTextBoxEdit::OnRelease(const QPoint& ptEdit, const QPoint& ptGlobal) {
    if (!IsDragging())
        return false;
    // The release point is committed first, then ShapeMoved gets the box rectangle from the press.
    OnMove(ptEdit, ptGlobal, Qt::LeftButton);
    // Moved or resized: a step of the history (it marks the page modified).
    m_image.ShapeMoved(&m_box, m_rcBoxStart, 0);
    m_nResizing = -1;
    m_bMoving = false;
    // The drag state is cleared, so the cursor is recomputed for where the pointer now is.
    UpdateCursor(mapFromGlobal(QCursor::pos()));
    return true;
}

void CTextBoxEdit::TakePress(const QPoint& ptEdit, Qt::KeyboardModifiers modifiers) {
    // When OnPress does not claim the press, a left press is built in viewport coordinates and
    // handed straight to the text edit's own handler.
    if (OnPress(ptEdit, mapToGlobal(ptEdit)))
        return;
    // A click for typing: the caret goes where the text was clicked.
    const QPoint ptText = viewport()->mapFrom(this, ptEdit);
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(ptText),
                      viewport()->mapToGlobal(QPointF(ptText)), Qt::LeftButton, Qt::LeftButton,
                      modifiers);
    QPlainTextEdit::mousePressEvent(&event);
}

void CTextBoxEdit::TakeMove(const QPoint& ptEdit, Qt::KeyboardModifiers modifiers) {
    // OnMove is told the left button is down, so a drag the view forwards keeps going.
    if (OnMove(ptEdit, mapToGlobal(ptEdit), Qt::LeftButton))
        return;
    const QPoint ptText = viewport()->mapFrom(this, ptEdit);
    QMouseEvent event(QEvent::MouseMove, QPointF(ptText), viewport()->mapToGlobal(QPointF(ptText)),
                      Qt::NoButton, Qt::LeftButton, modifiers);
    QPlainTextEdit::mouseMoveEvent(&event);
}

void CTextBoxEdit::TakeRelease(const QPoint& ptEdit, Qt::KeyboardModifiers modifiers) {
    if (OnRelease(ptEdit, mapToGlobal(ptEdit)))
        return;
    const QPoint ptText = viewport()->mapFrom(this, ptEdit);
    QMouseEvent event(QEvent::MouseButtonRelease, QPointF(ptText),
                      viewport()->mapToGlobal(QPointF(ptText)), Qt::LeftButton, Qt::NoButton,
                      modifiers);
    QPlainTextEdit::mouseReleaseEvent(&event);
}

bool CTextBoxEdit::eventFilter(QObject* pWatched, QEvent* pEvent) {
    // Other objects and non-mouse events pass through unchanged.
    if (pWatched != this && pWatched != viewport())
        return QPlainTextEdit::eventFilter(pWatched, pEvent);
    const QEvent::Type type = pEvent->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return QPlainTextEdit::eventFilter(pWatched, pEvent);
    auto* pMouse = static_cast<QMouseEvent*>(pEvent);
    // Positions from the viewport are mapped to edit coordinates so BorderHit measures from the
    // frame's edge.
    const QPoint ptEdit =
        static_cast<QWidget*>(pWatched)->mapTo(this, pMouse->position().toPoint());
    const QPoint ptGlobal = pMouse->globalPosition().toPoint();
    bool bTaken = false;
    if (type == QEvent::MouseButtonPress && pMouse->button() == Qt::LeftButton)
        bTaken = OnPress(ptEdit, ptGlobal);
    else if (type == QEvent::MouseMove)
        bTaken = OnMove(ptEdit, ptGlobal, pMouse->buttons());
    else if (type == QEvent::MouseButtonRelease && pMouse->button() == Qt::LeftButton)
        bTaken = OnRelease(ptEdit, ptGlobal);
    else if (type == QEvent::MouseButtonDblClick)
        bTaken = m_box.IsMovable() || BorderHit(ptEdit) >= 0;
    // Presses on the border itself would otherwise reach the page below.
    if (bTaken || pWatched == this) {
        pEvent->accept();
        return true;
    }
    // Viewport events nobody claimed reach the text area as usual.
    return false;
}

void CTextBoxEdit::keyPressEvent(QKeyEvent* pEvent) {
    // Delete is signalled and still passed to the text edit.
    if (pEvent->key() == Qt::Key_Delete)
        emit deletePressed();
    QPlainTextEdit::keyPressEvent(pEvent);
}

void CTextBoxEdit::focusInEvent(QFocusEvent* pEvent) {
    if (m_box.IsMovable())
        return; // a box being moved takes no caret
    QPlainTextEdit::focusInEvent(pEvent);
}

void CTextBoxEdit::focusOutEvent(QFocusEvent* pEvent) {
    // The base handler runs first. focusLeft is emitted only when another widget of the
    // application holds the focus, not when the whole application loses it.
    QPlainTextEdit::focusOutEvent(pEvent);
    // Another window took the focus (not a menu or the box's own popup).
    if (pEvent->reason() != Qt::PopupFocusReason && pEvent->reason() != Qt::MenuBarFocusReason &&
        QApplication::focusWidget() != nullptr && QApplication::focusWidget() != this)
        emit focusLeft();
}
