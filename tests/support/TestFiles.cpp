/*
 * Writes, reads and lists files for tests, and inspects or alters zip archives. Writing helpers
 * fail the running test on an error, while reading helpers answer with something empty, so a
 * caller that must tell an empty file from an unreadable one has to check separately.
 */
#include "support/TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QtEndian>

#include <minizip/unzip.h>

#include <utility>

namespace test {
void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    const bool written = file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    if (!written)
        QTest::qFail(qPrintable(QStringLiteral("could not write ") + path), __FILE__, __LINE__);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList filesBelow(const QString& folder) {
    QStringList found;
    // QDir::System brings in links whose target is missing, which QDir::Files alone leaves out.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(QDir(folder).relativeFilePath(it.next()));
    found.sort();
    return found;
}
void declareSize(const QString& path, int index, quint32 size) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // In the entry's local header and in the central directory alike.
    for (const auto& [signature, offset] : {std::pair("PK\x03\x04", 22), std::pair("PK\x01\x02", 24)}) {
        qsizetype at = -1;
        for (int i = 0; i <= index; ++i)
            at = bytes.indexOf(signature, at + 1);
        QVERIFY(at >= 0);
        qToLittleEndian(size, bytes.data() + at + offset);
    }
    // readAll() left the position at the end. The patch keeps the length, so writing from the
    // start replaces the content exactly.
    file.seek(0);
    file.write(bytes);
}
QStringList zipEntryNames(const QString& path) {
    QStringList names;
    unzFile archive = unzOpen64(QFile::encodeName(path).constData());
    if (!archive)
        return names;
    for (int status = unzGoToFirstFile(archive); status == UNZ_OK; status = unzGoToNextFile(archive)) {
        // Zeroed and filled to one byte less than its size, so even a name cut at 1023 bytes ends
        // in a null.
        char name[1024] = {};
        if (unzGetCurrentFileInfo64(archive, nullptr, name, sizeof name - 1, nullptr, 0, nullptr, 0) !=
            UNZ_OK)
            break;
        names.append(QString::fromUtf8(name));
    }
    unzClose(archive);
    return names;
}
} // namespace test
