#pragma once

#include "platform/foundation/Error.h"

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <functional>
#include <optional>

// Writes a whole file so that readers see either nothing or all of it: the bytes go to a hidden temporary
// name in the same folder (".<name>.<uuid>.tmp", a name no reader accepts), are flushed to disk, and the
// file is then renamed into place and its folder flushed. Files and the folders made for them are the
// owner's alone (0600 and 0700): the shared folder may lie where other people of the computer can look.
namespace AtomicFileWriter {
enum class Existing { Replace, Refuse };
std::optional<Error> write(const QString& path, const QByteArray& bytes, Existing existing);
// The same for content produced piece by piece: `produce` is handed a writer for the next piece and
// answers false when it failed (nothing then appears at the path).
using PieceWriter = std::function<bool(const char* data, qint64 size)>;
std::optional<Error> write(const QString& path, const std::function<bool(const PieceWriter&)>& produce,
                           Existing existing);
// Makes the folder and its missing parents, each new one 0700; folders that exist keep their mode.
bool makePrivateFolder(const QString& folder);
// Permissions for a file of the engine's own made through QFile.
constexpr QFileDevice::Permissions privateFilePermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
} // namespace AtomicFileWriter
