#pragma once

#include <QPlainTextEdit>
#include <QPoint>
#include <QRect>

class CAllView;
class CSBImage;
class CTextBox;

// The edit window over a text box while it is shown: a real text edit (so input methods and
// their composition work) whose text goes to the box as it is typed. Dragging its border
// resizes it; with the select tool on, dragging inside moves it and it takes no caret.
class CTextBoxEdit : public QPlainTextEdit {
    Q_OBJECT

public:
    CTextBoxEdit(CAllView& view, CSBImage& image, CTextBox& box);
    ~CTextBoxEdit() override;

    CTextBox& Box() const { return m_box; }
    // Puts the window over the box where the view shows it.
    void Place();
    // A press the view received on the box's area, in the edit's coordinates.
    void TakePress(const QPoint& ptEdit, Qt::KeyboardModifiers modifiers);
    void TakeMove(const QPoint& ptEdit, Qt::KeyboardModifiers modifiers);
    void TakeRelease(const QPoint& ptEdit, Qt::KeyboardModifiers modifiers);
    // Resize code of a point of the edit (0 left, 1 top, 2 right, 3 bottom, 4 top-left,
    // 5 top-right, 6 bottom-right, 7 bottom-left), -1 off the border.
    int BorderHit(const QPoint& ptEdit) const;
    // The window rectangle of a resize by code nCode to the view point pt (not normalised).
    static QRect ResizedRect(const QRect& rc, int nCode, const QPoint& pt);
    bool IsDragging() const { return m_nResizing >= 0 || m_bMoving; }

signals:
    // The Delete key: the view sends the delete-shapes command.
    void deletePressed();
    // The focus went to another window: the box goes back to being painted.
    void focusLeft();

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void focusInEvent(QFocusEvent* pEvent) override;
    void focusOutEvent(QFocusEvent* pEvent) override;

private:
    // Mouse handling shared by the window's border and its text area (edit coordinates);
    // true when it was a move or resize.
    bool OnPress(const QPoint& ptEdit, const QPoint& ptGlobal);
    bool OnMove(const QPoint& ptEdit, const QPoint& ptGlobal, Qt::MouseButtons buttons);
    bool OnRelease(const QPoint& ptEdit, const QPoint& ptGlobal);
    void UpdateCursor(const QPoint& ptEdit);
    QRect WindowRectInView() const;
    void CommitRect(const QRect& rcWindow);

    CAllView& m_view;
    CSBImage& m_image;
    CTextBox& m_box;
    int m_nResizing = -1;
    bool m_bMoving = false;
    QPoint m_ptDragStart; // view coordinates of the press
    QRect m_rcDragStart;  // window rectangle at the press, view coordinates
    QRect m_rcBoxStart;   // the box's rectangle at the press, picture coordinates
};
