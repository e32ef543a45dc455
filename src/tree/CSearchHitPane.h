#pragma once

#include <QWidget>

class CHitCollector;
class CSearchHitModel;
class QLabel;
class QPushButton;
class QTreeView;

// The list of every hit of a full-text search, beside the tree: where, and the line with the
// occurrence marked, in walk order. It fills while the search runs and can be stopped; Enter
// or a double-click on a row asks for that occurrence to be shown.
class CSearchHitPane : public QWidget {
    Q_OBJECT
public:
    explicit CSearchHitPane(QWidget* pParent = nullptr);
    ~CSearchHitPane() override;

    // Lists the hits of strPattern in the Content.txt of the folders, in their order.
    void Start(const QString& strRoot, const QStringList& folders, const QString& strPattern,
               bool bMatchCase);
    void Stop();
    bool IsRunning() const;

    CSearchHitModel* Model() const { return m_pModel; }
    QTreeView* View() const { return m_pView; }
    QString StatusText() const;

signals:
    // Show the nOrdinal-th occurrence (from 0) of the pattern in the folder's text.
    void hitActivated(const QString& strFolder, const QString& strPattern, bool bMatchCase,
                      int nOrdinal);
    // The search ended (read everything, was stopped or reached the limit).
    void searchFinished();

private:
    void OnFinished(bool bComplete, int nHits);
    void ShowCount();

    CSearchHitModel* m_pModel;
    CHitCollector* m_pCollector;
    QTreeView* m_pView;
    QLabel* m_pStatus;
    QPushButton* m_pStop;
    QString m_strPattern;
    bool m_bMatchCase = false;
};
