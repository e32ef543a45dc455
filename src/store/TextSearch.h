#pragma once

// Finding a string in page text. Texts are compared as UTF-16 code units; without match case
// only the letters A-Z are folded to a-z (full-width letters and every other character compare
// exactly). A match never starts or ends between the two halves of a surrogate pair.

#include <QString>
#include <QStringView>
#include <vector>

struct stat;

// The text of the scrap folder's Content.txt read into buffer (grown as needed): its UTF-16 units
// after the byte order mark, up to the first NUL, in the machine's byte order; nullptr when it is
// not a readable regular file (a pipe in its place never blocks). *pStat gets the file's status.
char16_t* ReadContentUnits(const QString& strFolder, std::vector<char>& buffer, qsizetype& nUnits,
                           struct stat* pStat = nullptr);

class CTextMatcher {
public:
    CTextMatcher(const QString& strPattern, bool bMatchCase);

    bool IsEmpty() const { return m_strPattern.isEmpty(); }
    qsizetype Length() const { return m_strPattern.size(); }
    bool MatchCase() const { return m_bMatchCase; }

    // The text as the matcher compares it: folded into buffer when case is ignored, else
    // the text itself.
    QStringView Prepare(QStringView text, std::vector<char16_t>& buffer) const;
    // In a prepared text: the first match starting at or after nFrom, or -1.
    qsizetype IndexIn(QStringView prepared, qsizetype nFrom) const;
    // In a prepared text: the last match starting at or before nLast, or -1.
    qsizetype LastIndexIn(QStringView prepared, qsizetype nLast) const;
    // Whether the (unprepared) text holds a match.
    bool Contains(QStringView text, std::vector<char16_t>& buffer) const;

    // Tests "<folder>/Content.txt", decoded as the document decodes it (optional FF FE, an odd
    // trailing byte dropped, cut at the first NUL): 1 a match, 0 none, -1 the file cannot be
    // opened or read. Safe to call from several threads at once.
    int TestContentFile(const QString& strFolder) const;

    // Folds A-Z to a-z.
    static void FoldAsciiCase(char16_t* p, qsizetype n);

private:
    bool IsWhole(QStringView text, qsizetype nPos) const;

    QString m_strPattern; // folded when case is ignored
    bool m_bMatchCase;
    bool m_bFoldFiles;  // case is ignored and the pattern holds a Latin letter
    bool m_bCheckEdges; // the pattern starts with a low or ends with a high surrogate
};
