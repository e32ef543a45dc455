/*
 * A fixed-size edit box that looks like one centred line and shows a zoom percentage. SetZoomText
 * writes "150%" for 150 or an empty box for 0, replaces the text only when it differs, and always
 * scrolls back to the first line.
 */
#include "CZoomBox.h"

#include "controls/CommandIds.h"
#include "controls/SharedFont.h"

#include <QScrollBar>
#include <QTextOption>

CZoomBox::CZoomBox(QWidget* pParent) : QPlainTextEdit(pParent) {
    setObjectName(QString::number(IDC_ZOOM_BOX));
    setAccessibleName(QStringLiteral("表示倍率"));
    setFont(GetSharedUiFont());
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTabChangesFocus(true);
    document()->setDocumentMargin(1);
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(Qt::AlignHCenter);
    document()->setDefaultTextOption(option);
    // Fixed to the same 70 by 24 that sizeHint reports, so layouts never stretch or shrink the
    // box.
    setFixedSize(70, 24);
}

void CZoomBox::SetZoomText(int nPercent) {
    const QString strText = nPercent == 0 ? QString() : QStringLiteral("%1%").arg(nPercent);
    // Comparing first leaves the current text untouched when the percentage has not changed.
    if (toPlainText() != strText)
        setPlainText(strText);
    // After Enter the box was scrolled to the empty second line; the box is one line tall.
    verticalScrollBar()->setValue(0);
}

QSize CZoomBox::sizeHint() const {
    return QSize(70, 24);
}
