#pragma once

#include <QList>
#include <QString>

// A private-profile INI file with the original platform's semantics: sections and keys found
// without case, CR LF line ends, other lines kept as they stand, values written with "%d".
// Writes go through a temporary file and a rename.
class CIniFile {
public:
    struct Value {
        QString strSection;
        QString strKey;
        QString strValue;
    };

    // The value of the key, or strDefault when the file, section or key is missing.
    // At most nMaxChars - 1 characters are returned, as a buffer of nMaxChars would hold.
    static QString GetString(const QString& strFile, const QString& strSection,
                             const QString& strKey, const QString& strDefault = QString(),
                             int nMaxChars = 4096);
    // GetString read into a buffer of nMaxChars, then atoi; empty gives nDefault.
    static int GetInt(const QString& strFile, const QString& strSection, const QString& strKey,
                      int nDefault, int nMaxChars = 10);
    // Sets the key (adding section and key at the ends when missing). False when not written;
    // then the file is as it was and pError gets the reason.
    static bool WriteString(const QString& strFile, const QString& strSection,
                            const QString& strKey, const QString& strValue,
                            QString* pError = nullptr);
    // Sets every key in one write: the file holds all of them or none.
    static bool WriteValues(const QString& strFile, const QList<Value>& values,
                            QString* pError = nullptr);
    static bool WriteInt(const QString& strFile, const QString& strSection, const QString& strKey,
                         int nValue, QString* pError = nullptr);
};
