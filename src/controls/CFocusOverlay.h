#pragma once

#include <QPointer>
#include <QWidget>

// A frame in the palette's highlight colour drawn over the edge of a widget that paints itself
// edge to edge (the whole-page view's viewport), shown while the watched widget has the focus.
// It takes no mouse input and paints nothing else, so the widget looks and works as before
// when it is not focused.
class CFocusOverlay : public QWidget {
    Q_OBJECT
public:
    enum : int { FRAME_WIDTH = 2 };

    // Covers pArea (a child of, or the same as, pFocusWidget) and follows pFocusWidget's focus.
    CFocusOverlay(QWidget* pFocusWidget, QWidget* pArea);

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    void paintEvent(QPaintEvent* pEvent) override;

private:
    void Follow();

    QPointer<QWidget> m_pFocusWidget;
};
