#include "page/CTextBox.h"

#include "controls/SharedFont.h"

#include <QPainter>
#include <QPlainTextEdit>

CTextBox::~CTextBox() {
    delete m_pEdit.data(); // the window goes with the box; QPointer is null if Qt took it
}

void CTextBox::SetVisible(int bVisible) {
    m_bVisible = bVisible;
    if (m_pEdit)
        m_pEdit->setVisible(bVisible != 0);
}

void CTextBox::Render(QPainter& dc, const QPoint& ptWindowToLogical, bool bRubberBand, int dx,
                      int dy, bool bText) const {
    if (!m_bVisible)
        return;
    dc.save();
    dc.setFont(GetSharedUiFont());
    dc.setPen(QPen(Qt::black, 1));
    if (bRubberBand)
        dc.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    if (!bText) {
        dc.setBrush(Qt::NoBrush);
        dc.drawRect(m_rcBand.adjusted(0, 0, -1, -1));
    } else if (m_pEdit) {
        const QRect rcOuter = m_pEdit->geometry();
        const QRect rcClient = m_pEdit->viewport()->geometry();
        const int nBorderX = (rcOuter.width() - rcClient.width()) / 2;
        const int nBorderY = (rcOuter.height() - rcClient.height()) / 2;
        const QRect rc = rcOuter.translated(ptWindowToLogical + QPoint(dx, dy))
                             .adjusted(nBorderX, nBorderY, -nBorderX, -nBorderY);
        dc.drawText(rc, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, m_pEdit->toPlainText());
    }
    dc.restore();
}
