#pragma once

#include <QPlainTextEdit>

// The zoom box of the main tool bar: a one-line looking edit box that keeps Enter as a line
// break, so that the document's update rule can pick up a typed percentage.
class CZoomBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CZoomBox(QWidget* pParent = nullptr);

    QString GetText() const { return toPlainText(); }
    // "%d%%" of the percent, or nothing for 0.
    void SetZoomText(int nPercent);
    QSize sizeHint() const override;
};
