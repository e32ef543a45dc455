#pragma once

#include <QColor>
#include <QLineEdit>

// A single-line edit box that shows a dimmed prompt (for example "検索") while it is empty, also
// while it has the focus. The prompt is drawn centred on the first line in the dim colour: the
// window colour with -64 added to each channel modulo 256 (white gives 191,191,191; black
// 192,192,192), recomputed when the palette or colour scheme changes.
//
// Enter (on key release) selects the whole text and emits returnPressedSearch(), also for an empty
// box; the search box's owner connects it to the text view's search (queued, so the search runs
// after the key has been handled).
class CDimEditCtrl : public QLineEdit {
    Q_OBJECT
public:
    enum : int { MAX_DIM_TEXT = 128 }; // bytes of the prompt in the Japanese ANSI code page

    explicit CDimEditCtrl(QWidget* pParent = nullptr);

    // The prompt, cut to 128 bytes (CP932) without splitting a character.
    void SetDimText(const QString& strText);
    QString GetDimText() const { return m_strDimText; }
    // Whether the prompt is drawn (it is drawn only while the box is empty).
    void SetShowDim(bool bShow);
    bool IsShowDim() const { return m_bShowDim; }
    // Limits the text to nBytes bytes in the Japanese ANSI code page (CP932).
    void SetLimitText(int nBytes);
    int GetLimitText() const { return m_nLimitBytes; }
    // Offsets added to the window colour's channels for the dim colour (default -64 each).
    void SetDimOffset(int nRed, int nGreen, int nBlue);
    QColor GetDimColor() const { return m_clrDim; }
    // The dim colour rule on its own.
    static QColor ComputeDimColor(const QColor& clrWindow, int nRed, int nGreen, int nBlue);
    // Cuts a text to at most nBytes bytes of CP932 at a character boundary.
    static QString CutToAnsiBytes(const QString& strText, int nBytes);

signals:
    // Enter was released in the box; the text is selected. Emitted whether or not it is empty.
    void returnPressedSearch();

protected:
    void paintEvent(QPaintEvent* pEvent) override;
    void keyReleaseEvent(QKeyEvent* pEvent) override;
    void changeEvent(QEvent* pEvent) override;

private:
    void OnTextChanged(const QString& strText);
    void RecalcDimColor();

    QColor m_clrDim;
    QString m_strDimText;
    bool m_bShowDim = true;
    bool m_bColorFollowsWindow = true;
    int m_nRedOffset = -64;
    int m_nGreenOffset = -64;
    int m_nBlueOffset = -64;
    int m_nLimitBytes = 0; // 0: no limit beyond QLineEdit's own
};
