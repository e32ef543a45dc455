#pragma once

#include <QObject>
#include <QString>

// Tells who keeps something derived from the scrapbook (the text index) that the program
// itself changed the disk: every save, import, rename, move and delete of store/ reports here.
class CStoreEvents : public QObject {
    Q_OBJECT
public:
    static CStoreEvents& Instance();
    // strPath (a folder) or something at or below it was written, created or removed.
    static void Changed(const QString& strPath);

    // Reports the folders when the operation that holds it ends, however it ends.
    class Report {
    public:
        explicit Report(QString strPath, QString strOther = QString())
            : m_strPath(std::move(strPath)), m_strOther(std::move(strOther)) {}
        ~Report() {
            Changed(m_strPath);
            if (!m_strOther.isEmpty())
                Changed(m_strOther);
        }
        Report(const Report&) = delete;
        Report& operator=(const Report&) = delete;

    private:
        QString m_strPath, m_strOther;
    };

signals:
    void folderChanged(const QString& strPath);

private:
    CStoreEvents() = default;
};
