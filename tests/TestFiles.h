#pragma once

// Small file helpers the tests share.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtTest>

// Writes the bytes as the whole file (a test failure when it cannot).
inline void WriteBytes(const QString& strPath, const QByteArray& bytes) {
    QFile f(strPath);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The whole file; empty when it cannot be read.
inline QByteArray ReadBytes(const QString& strPath) {
    QFile f(strPath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
