#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Files that tests write on purpose and read back.
namespace test {
// Writes the content whole, making missing folders; a failure fails the running test.
void writeFile(const QString& path, const QByteArray& content);
// The file's content; empty when it cannot be read.
QByteArray readFile(const QString& path);
// Every file and link below a folder (hidden ones included), as sorted relative paths.
QStringList filesBelow(const QString& folder);
// The archive at `path` with the uncompressed size it declares for entry `index` changed: what a writer
// that lies, or an honest one of a huge file, would make. A failure fails the running test.
void declareSize(const QString& path, int index, quint32 size);
// The names of a zip archive's entries in the order they stand, read with minizip itself; empty when it
// cannot be read.
QStringList zipEntryNames(const QString& path);
} // namespace test
