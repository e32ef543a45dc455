/*
 * Searches the Content.txt of a list of folders for a text on the one worker thread of its own
 * task queue, and reports every occurrence with a cut of the line around it. Start stops any
 * earlier run. The worker then reads the folders in order, gathers hits into a batch with
 * CollectHits, and posts each batch back, where it is added to m_nHits and emitted as hitsFound.
 * The run ends with finished: from the completion callback with the worker's count, or from Stop
 * with the count handed out so far.
 */
#include "CHitCollector.h"

#include "ContentFiles.h"

#include <QElapsedTimer>

namespace {

// Where a shown line ends: carriage return, line feed or the paragraph separator. Tabs are not
// breaks here, but they are blanked in the hit's line later.
bool IsBreak(QChar c) {
    return c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator;
}

} // namespace

CHitCollector::CHitCollector(QObject* pParent) : QObject(pParent) {
    // Registered so that hitsFound can carry batches between threads through queued connections.
    qRegisterMetaType<QVector<SearchHit>>();
}

CHitCollector::~CHitCollector() {
    m_queue.CancelAll();
}

void CHitCollector::Stop() {
    if (!m_bRunning)
        return;
    // What was handed out stays; the rest of the run is dropped.
    m_run.Cancel();
    // Cleared before finished is emitted, so a slot that calls IsRunning or Start from it sees the
    // run as over.
    m_bRunning = false;
    emit finished(false, m_nHits);
}

void CHitCollector::CollectHits(QStringView text, const CTextMatcher& matcher, int nFolder,
                                QVector<SearchHit>& hits, int nMax) {
    std::vector<char16_t> buffer;
    const QStringView prepared = matcher.Prepare(text, buffer);
    const qsizetype m = matcher.Length();
    int nOrdinal = 0;
    // The next search starts after the whole occurrence, so occurrences never overlap. nMax bounds
    // the size of hits as a whole, counting what it held before the call.
    for (qsizetype nPos = matcher.IndexIn(prepared, 0); nPos >= 0 && hits.size() < nMax;
         nPos = matcher.IndexIn(prepared, nPos + m), ++nOrdinal) {
        // The positions the matcher finds in the prepared text are used directly in text. Each
        // side stops at a break or after kContext characters. Example: an occurrence at 100 in a
        // line with no break is shown from 40, because the loop stops when nPos - nBegin reaches
        // 60.
        qsizetype nBegin = nPos;
        while (nBegin > 0 && !IsBreak(text[nBegin - 1]) && nPos - nBegin < kContext)
            --nBegin;
        qsizetype nEnd = nPos + m;
        while (nEnd < text.size() && !IsBreak(text[nEnd]) && nEnd - (nPos + m) < kContext)
            ++nEnd;
        // Never half of a pair at either cut.
        if (nBegin > 0 && nBegin < nPos && text[nBegin].isLowSurrogate())
            ++nBegin;
        if (nEnd < text.size() && nEnd > nPos + m && text[nEnd - 1].isHighSurrogate())
            --nEnd;
        SearchHit hit;
        hit.nFolder = nFolder;
        hit.nOrdinal = nOrdinal;
        hit.strLine = text.mid(nBegin, nEnd - nBegin).toString();
        // Breaks inside the occurrence itself show as spaces on the one line.
        for (QChar& c : hit.strLine)
            if (IsBreak(c) || c == u'\t')
                c = u' ';
        hit.nLineStart = static_cast<int>(nPos - nBegin);
        hit.nLineLength = static_cast<int>(m);
        hits.append(std::move(hit));
    }
}

void CHitCollector::Start(const QStringList& folders, const QString& strPattern, bool bMatchCase) {
    Stop();
    m_folders = folders;
    m_bRunning = true;
    m_nHits = 0;
    const CTextMatcher matcher(strPattern, bMatchCase);
    struct Result {
        bool bComplete = false;
        int nHits = 0;
    };
    m_run = m_queue.Run<Result>(
        [this, folders, matcher](const CTaskToken& token) {
            // Batches go out at least every 100 ms, so the list fills as the search runs.
            QVector<SearchHit> batch;
            int nHits = 0;
            QElapsedTimer sinceSent;
            sinceSent.start();
            auto send = [&] {
                if (batch.isEmpty())
                    return;
                m_queue.Post(token, [this, hits = std::move(batch)] {
                    m_nHits += static_cast<int>(hits.size());
                    emit hitsFound(hits);
                });
                batch = QVector<SearchHit>();
                sinceSent.restart();
            };
            std::vector<char> buffer;
            Result result;
            result.bComplete = true;
            for (int i = 0; i < folders.size(); ++i) {
                if (token.IsCancelled() || nHits >= kMaxHits) {
                    result.bComplete = false;
                    break;
                }
                const char16_t* pText = nullptr;
                size_t nUnits = 0;
                int64_t nSize = 0, nMtime = 0;
                if (!ContentFiles::Read(folders.at(i), buffer, pText, nUnits, nSize, nMtime))
                    continue;
                const qsizetype nBefore = batch.size();
                // nMax counts the batch's earlier hits too. With nHits at 99990 and 5 hits in the
                // batch it is 15, so at most 10 more are added and the total stops at kMaxHits.
                CollectHits(QStringView(pText, static_cast<qsizetype>(nUnits)), matcher, i, batch,
                            kMaxHits - nHits + static_cast<int>(nBefore));
                nHits += static_cast<int>(batch.size() - nBefore);
                if (sinceSent.elapsed() >= 100 || batch.size() >= 1000)
                    send();
            }
            if (nHits >= kMaxHits)
                result.bComplete = false;
            send();
            result.nHits = nHits;
            return result;
        },
        [this](Result result) {
            m_bRunning = false;
            emit finished(result.bComplete, result.nHits);
        });
}
