/*
 * Writes and extracts zip archives through minizip, with each failure ending in an optional
 * message and the removal of what was begun. Writing streams the source files into a partial file,
 * syncs it and renames it to the final path. Extraction first reads the descriptions of all
 * entries, judges them, checks sizes and free space, and only then walks the archive a second time
 * to write the wanted files. The partial file's name carries the writer's process number, which is
 * how a later cleanup tells an abandoned file from one still being written.
 */
#include "platform/zip/ZipArchive.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>
#include <QUuid>

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype chunkSize = 256 * 1024;
const QString partialPrefix = QStringLiteral(".partial-");
// The host number stands in the high byte of an entry's "version made by". For these two hosts the
// upper 16 bits of the external attributes hold a Unix mode, whose file type the masks below pick
// out.
constexpr unsigned long hostUnix = 3;
constexpr unsigned long hostMacOS = 19;
constexpr unsigned long fileTypeMask = 0170000;
constexpr unsigned long regularFileType = 0100000;
constexpr unsigned long folderType = 0040000;
constexpr unsigned long linkType = 0120000;

// The message is optional throughout, so callers may pass null.
void report(QString* errorMessage, const QString& text) {
    if (errorMessage)
        *errorMessage = text;
}

// Reads errno, so it must be called before another system call can overwrite it.
QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A name that would reach outside the folder it is extracted into, wherever it would be written.
bool escapesItsFolder(const QString& name) {
    // A backslash counts as a separator too, since some systems read it as one. Whole steps are
    // compared below: "a\..\b" splits into "a", "..", "b" and is refused, while "a..b" passes.
    if (name.startsWith(u'/') || name.startsWith(u'\\'))
        return true;
    if (name.size() >= 2 && name[1] == u':')
        return true; // a drive letter
    const QStringList steps = QString(name).replace(u'\\', u'/').split(u'/');
    return steps.contains(QStringLiteral(".."));
}

// The descriptor is closed even when the sync failed, because close stands first in the condition;
// success needs both.
bool syncAndClose(int descriptor) {
    const bool synced = ::fsync(descriptor) == 0;
    return ::close(descriptor) == 0 && synced;
}

// Minizip writes through a handle of its own, so the finished file is opened again by path; fsync
// flushes the file's data whichever descriptor wrote it.
bool syncFile(const QString& path) {
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    return descriptor >= 0 && syncAndClose(descriptor);
}

// Streams one source file into the open archive as a new deflated entry, a chunk at a time, so the
// file's size does not decide the memory used. Only the first failure is reported.
bool addFile(zipFile archive, const ZipArchive::SourceFile& source, QString* errorMessage) {
    QFile input(source.path);
    if (!input.open(QIODevice::ReadOnly)) {
        report(errorMessage, QStringLiteral("cannot read %1: %2").arg(source.path, input.errorString()));
        return false;
    }
    zip_fileinfo info{};
    const QDateTime modified = QFileInfo(source.path).lastModified();
    info.tmz_date.tm_sec = uInt(modified.time().second());
    info.tmz_date.tm_min = uInt(modified.time().minute());
    info.tmz_date.tm_hour = uInt(modified.time().hour());
    info.tmz_date.tm_mday = uInt(modified.date().day());
    // Minizip counts months from 0 and QDate from 1, so January is passed as 0.
    info.tmz_date.tm_mon = uInt(modified.date().month() - 1);
    info.tmz_date.tm_year = uInt(modified.date().year());
    // The Unix mode goes into the upper 16 bits: a regular file that its owner alone may read and
    // write. currentEntry reads the type back from the same place.
    info.external_fa = (regularFileType | 0600) << 16;
    // Sizes from 0xffffffff on need the zip64 form, as the 32-bit size fields cannot hold them.
    // Minizip has to know this when the entry is opened, before any data is written.
    const bool large = input.size() >= 0xffffffffLL;
    const QByteArray name = source.nameInArchive.toUtf8();
    // The host goes into the high byte: (3 << 8) | 45 is 813, and 813 >> 8 gives 3 again in
    // currentEntry.
    const uLong versionMadeBy = (hostUnix << 8) | 45;
    const uLong utf8NamesFlag = 1 << 11;
    if (zipOpenNewFileInZip4_64(archive, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                nullptr, 0, versionMadeBy, utf8NamesFlag, large ? 1 : 0) != ZIP_OK) {
        report(errorMessage, QStringLiteral("cannot add %1 to the archive").arg(source.nameInArchive));
        return false;
    }
    QByteArray buffer(chunkSize, Qt::Uninitialized);
    bool ok = true;
    while (ok) {
        const qint64 read = input.read(buffer.data(), buffer.size());
        if (read < 0) {
            report(errorMessage, QStringLiteral("cannot read %1: %2").arg(source.path, input.errorString()));
            ok = false;
        } else if (read == 0) {
            break;
        } else if (zipWriteInFileInZip(archive, buffer.constData(), unsigned(read)) != ZIP_OK) {
            report(errorMessage,
                   QStringLiteral("cannot write %1 into the archive").arg(source.nameInArchive));
            ok = false;
        }
    }
    // The entry is closed after a failure as well, so that the archive itself can be closed;
    // testing ok last keeps the earlier message.
    if (zipCloseFileInZip(archive) != ZIP_OK && ok) {
        report(errorMessage, QStringLiteral("cannot finish %1 in the archive").arg(source.nameInArchive));
        ok = false;
    }
    return ok;
}

struct EntryInfo {
    QString name;
    quint64 size = 0;
    bool isFolder = false;
    bool isLink = false;
};

// An entry's description with the verdicts extraction acts on: a hostile entry condemns the whole
// archive, an encrypted one only when its name is wanted, and one that is not a regular file is
// skipped.
struct Entry {
    EntryInfo info;
    bool isRegularFile = true;
    bool hostile = false;
    bool encrypted = false;
    QByteArray rawName;
};

// Reads the entry the archive stands on; none when its header cannot be read.
std::optional<Entry> currentEntry(unzFile archive) {
    unz_file_info64 header{};
    if (unzGetCurrentFileInfo64(archive, &header, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return std::nullopt;
    // The first call only learned the name's length. The extra byte takes the terminating NUL and
    // is chopped off afterwards, so a NUL still found in the name belongs to the entry itself.
    QByteArray rawName(qsizetype(header.size_filename) + 1, '\0');
    if (unzGetCurrentFileInfo64(archive, &header, rawName.data(), uLong(rawName.size()), nullptr, 0, nullptr,
                                0) != UNZ_OK)
        return std::nullopt;
    rawName.chop(1);
    Entry entry;
    entry.rawName = rawName;
    entry.info.name = QString::fromUtf8(rawName);
    entry.info.size = header.uncompressed_size;
    entry.encrypted = (header.flag & 1) != 0;
    // Other hosts record no Unix mode, so their type is 0 and the entry counts as a regular file
    // unless its name ends in "/". For a mode of 0100600 the mask leaves 0100000, the regular
    // type.
    const unsigned long host = header.version >> 8;
    const unsigned long type =
        (host == hostUnix || host == hostMacOS) ? (header.external_fa >> 16) & fileTypeMask : 0;
    entry.info.isLink = type == linkType;
    entry.info.isFolder = type == folderType || rawName.endsWith('/');
    entry.isRegularFile =
        !entry.info.isLink && !entry.info.isFolder && (type == 0 || type == regularFileType);
    // A name with a NUL inside reads differently in different tools: take it as hostile.
    entry.hostile = entry.info.isLink || rawName.contains('\0') || escapesItsFolder(entry.info.name);
    return entry;
}

// Owns the minizip handle and closes it once, hence no copies. The handle is null when the archive
// could not be opened; check it before calling entries().
class OpenArchive {
public:
    explicit OpenArchive(const QString& path) : handle_(unzOpen64(QFile::encodeName(path).constData())) {}
    ~OpenArchive() {
        if (handle_)
            unzClose(handle_);
    }
    OpenArchive(const OpenArchive&) = delete;
    OpenArchive& operator=(const OpenArchive&) = delete;
    unzFile handle() const { return handle_; }

    // Every entry's description, or none when the archive's directory is damaged.
    std::optional<QList<Entry>> entries() {
        QList<Entry> all;
        int status = unzGoToFirstFile(handle_);
        while (status == UNZ_OK) {
            std::optional<Entry> entry = currentEntry(handle_);
            if (!entry)
                return std::nullopt;
            all.append(*entry);
            status = unzGoToNextFile(handle_);
        }
        // Only the end of the list is a normal way out of the loop; any other status means that
        // entries may be lacking. The archive no longer stands on its first entry afterwards.
        if (status != UNZ_END_OF_LIST_OF_FILE)
            return std::nullopt;
        return all;
    }

private:
    unzFile handle_;
};

// Writes the entry the archive stands on into a new file; the file is removed again on failure. Writing
// stops once the entry yields more than it declared.
bool extractCurrent(unzFile archive, const Entry& entry, const QString& target, QString* errorMessage) {
    if (unzOpenCurrentFile(archive) != UNZ_OK) {
        report(errorMessage, QStringLiteral("cannot read %1 in the archive").arg(entry.info.name));
        return false;
    }
    const QByteArray targetPath = QFile::encodeName(target);
    // O_EXCL makes the call fail when the name exists, even as a link. The file is therefore this
    // call's own, and removing it after a failure cannot delete somebody else's.
    const int descriptor =
        ::open(targetPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        report(errorMessage, QStringLiteral("cannot create %1: %2").arg(target, systemError()));
        unzCloseCurrentFile(archive);
        return false;
    }
    QByteArray buffer(chunkSize, Qt::Uninitialized);
    quint64 total = 0;
    bool ok = true;
    while (ok) {
        const int read = unzReadCurrentFile(archive, buffer.data(), unsigned(buffer.size()));
        if (read < 0) {
            report(errorMessage, QStringLiteral("%1 in the archive is damaged").arg(entry.info.name));
            ok = false;
        } else if (read == 0) {
            // The size is tested before the chunk is written: if an entry declares 10 bytes and
            // the first read yields 12, nothing of it reaches the disk.
            break;
        } else if ((total += quint64(read)) > entry.info.size) {
            report(errorMessage,
                   QStringLiteral("%1 in the archive is larger than it declares").arg(entry.info.name));
            ok = false;
        } else {
            // A write may take only part of the chunk, so the loop goes on from where it stopped;
            // one interrupted by a signal is repeated.
            for (qsizetype written = 0; ok && written < read;) {
                const ssize_t step =
                    ::write(descriptor, buffer.constData() + written, size_t(read - written));
                if (step < 0 && errno == EINTR)
                    continue;
                if (step <= 0) {
                    report(errorMessage, QStringLiteral("cannot write %1: %2").arg(target, systemError()));
                    ok = false;
                } else {
                    written += step;
                }
            }
        }
    }
    // Closing checks the entry's checksum once it was read to its end.
    const int closeStatus = unzCloseCurrentFile(archive);
    // An entry that ends short of its declared size is damaged as well, not only one whose
    // checksum is wrong.
    if (ok && (closeStatus != UNZ_OK || total != entry.info.size)) {
        report(errorMessage, QStringLiteral("%1 in the archive is damaged").arg(entry.info.name));
        ok = false;
    }
    // A full or failing disk may show itself only here, so the file counts as written only after
    // sync and close succeed.
    if (!syncAndClose(descriptor) && ok) {
        report(errorMessage, QStringLiteral("cannot write %1: %2").arg(target, systemError()));
        ok = false;
    }
    if (!ok)
        ::unlink(targetPath.constData());
    return ok;
}

} // namespace

void ZipArchive::removeAbandonedPartials(const QString& folder) {
    const QDir dir(folder);
    for (const QFileInfo& entry : dir.entryInfoList({partialPrefix + u'*'}, QDir::Files | QDir::Hidden)) {
        // ".partial-<pid>-<uuid>", the identifier as 32 hexadecimal digits.
        const QStringList parts = entry.fileName().mid(partialPrefix.size()).split(u'-');
        bool isNumber = false;
        // The identifier has no hyphens, so a proper name splits into exactly two parts: the
        // owner's number and the 32 digits.
        const qint64 owner = parts.size() == 2 ? parts[0].toLongLong(&isNumber) : 0;
        const bool isIdentifier =
            parts.size() == 2 && parts[1].size() == 32 &&
            std::all_of(parts[1].cbegin(), parts[1].cend(), [](QChar c) { return isxdigit(c.toLatin1()); });
        // Every doubt keeps the file. If an unrelated running process has since received the
        // owner's number, the file stays until a later call.
        if (entry.isSymLink() || !isNumber || owner <= 0 || !isIdentifier || processIsRunning(owner))
            continue;
        if (!QFile::remove(entry.filePath()))
            qWarning().noquote() << QStringLiteral("Cannot remove %1").arg(entry.filePath());
    }
}

bool ZipArchive::processIsRunning(qint64 pid) {
    // To kill, 0 and negative numbers mean process groups, so the answer would not be about one
    // process.
    if (pid <= 0)
        return false;
    if (pid == qint64(::getpid()))
        return true;
    // A signal of 0 only asks whether the process exists; one of another user answers "not permitted".
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

bool ZipArchive::create(const QString& archivePath, const QList<SourceFile>& files, QString* errorMessage) {
    // All names are checked before the disk is touched, by the same rule that makes extraction
    // refuse an archive.
    for (const SourceFile& file : files) {
        if (file.nameInArchive.isEmpty() || escapesItsFolder(file.nameInArchive)) {
            report(errorMessage,
                   QStringLiteral("%1 is not a name for an archive entry").arg(file.nameInArchive));
            return false;
        }
    }
    // The partial file lies in the target's own folder because rename cannot move a file to
    // another file system.
    const QFileInfo target(archivePath);
    // The partial file's name never looks like a finished archive's.
    const QString partialPath = target.absoluteDir().filePath(QStringLiteral("%1%2-%3").arg(
        partialPrefix, QString::number(::getpid()), QUuid::createUuid().toString(QUuid::Id128)));
    const QByteArray partialName = QFile::encodeName(partialPath);
    // Creating the file here fixes its mode at 0600 and makes sure the name is new. Minizip then
    // opens it by name and empties it, which leaves the mode as it is.
    const int descriptor = ::open(partialName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        report(errorMessage, QStringLiteral("cannot create %1: %2").arg(archivePath, systemError()));
        return false;
    }
    ::close(descriptor);

    zipFile archive = zipOpen64(partialName.constData(), APPEND_STATUS_CREATE);
    bool ok = archive != nullptr;
    if (!ok)
        report(errorMessage, QStringLiteral("cannot create %1").arg(archivePath));
    for (qsizetype i = 0; ok && i < files.size(); ++i)
        ok = addFile(archive, files[i], errorMessage);
    // Closing writes the archive's directory, so it must come before the sync. It also runs after
    // a failed entry, to release the handle.
    if (archive && zipClose(archive, nullptr) != ZIP_OK && ok) {
        report(errorMessage, QStringLiteral("cannot finish %1").arg(archivePath));
        ok = false;
    }
    // The data is synced before the rename, so that a crash does not leave the final name on a
    // half-written archive.
    if (ok && !syncFile(partialPath)) {
        report(errorMessage, QStringLiteral("cannot write %1: %2").arg(archivePath, systemError()));
        ok = false;
    }
    // The rename replaces a file already at the path in one step; until then the old one stays
    // intact.
    if (ok && std::rename(partialName.constData(), QFile::encodeName(archivePath).constData()) != 0) {
        report(errorMessage, QStringLiteral("cannot create %1: %2").arg(archivePath, systemError()));
        ok = false;
    }
    if (!ok)
        ::unlink(partialName.constData());
    return ok;
}

std::optional<QStringList> ZipArchive::extractKnownFiles(const QString& archivePath,
                                                         const QString& destinationFolder,
                                                         const QStringList& knownNames,
                                                         QString* errorMessage) {
    return extractKnownFiles(archivePath, destinationFolder, knownNames, ExtractionLimits(), errorMessage);
}

std::optional<QStringList> ZipArchive::extractKnownFiles(const QString& archivePath,
                                                         const QString& destinationFolder,
                                                         const QStringList& knownNames,
                                                         const ExtractionLimits& limits,
                                                         QString* errorMessage) {
    OpenArchive archive(archivePath);
    if (!archive.handle()) {
        report(errorMessage, QStringLiteral("%1 is not a readable zip archive").arg(archivePath));
        return std::nullopt;
    }
    std::optional<QList<Entry>> entries = archive.entries();
    if (!entries) {
        report(errorMessage, QStringLiteral("%1 is damaged").arg(archivePath));
        return std::nullopt;
    }
    // The whole archive is judged before anything is written.
    QSet<QString> wanted;
    // A hostile entry refuses the archive even when nobody asked for its name. The encryption and
    // duplicate checks apply only to the wanted files.
    for (const Entry& entry : *entries) {
        if (entry.hostile) {
            report(errorMessage,
                   QStringLiteral("the archive's entry \"%1\" is not a plain file of the archive")
                       .arg(entry.info.name));
            return std::nullopt;
        }
        if (!knownNames.contains(entry.info.name))
            continue;
        if (!entry.isRegularFile)
            continue;
        if (entry.encrypted) {
            report(errorMessage,
                   QStringLiteral("the archive's entry \"%1\" is encrypted").arg(entry.info.name));
            return std::nullopt;
        }
        // The second of two equal names would fail on the first one's file during extraction; here
        // it is refused before anything is written.
        if (wanted.contains(entry.info.name)) {
            report(errorMessage, QStringLiteral("the archive holds \"%1\" twice").arg(entry.info.name));
            return std::nullopt;
        }
        wanted.insert(entry.info.name);
    }

    quint64 total = 0;
    for (const Entry& entry : *entries) {
        // The type is tested again because an entry of another kind, such as a device, may bear
        // the same name as a wanted file.
        if (!wanted.contains(entry.info.name) || !entry.isRegularFile)
            continue;
        // Each size is checked before it is added, so under the default limits one enormous
        // declared size cannot make the sum wrap round.
        if (entry.info.size > limits.largestEntry) {
            report(errorMessage, QStringLiteral("the archive's entry \"%1\" is too large (%2 bytes)")
                                     .arg(entry.info.name)
                                     .arg(entry.info.size));
            return std::nullopt;
        }
        total += entry.info.size;
    }
    if (total > limits.largestTotal) {
        report(errorMessage,
               QStringLiteral("the archive's files are too large together (%1 bytes)").arg(total));
        return std::nullopt;
    }
    const QStorageInfo volume(destinationFolder);
    // A volume that cannot be examined counts as having no free space.
    const quint64 available = volume.isValid() ? quint64(std::max<qint64>(volume.bytesAvailable(), 0)) : 0;
    // The first test keeps the unsigned subtraction from wrapping when less is free than must be
    // kept. With 300 MiB free and 256 MiB kept, files of up to 44 MiB together pass.
    if (available < limits.keptFree || available - limits.keptFree < total) {
        report(
            errorMessage,
            QStringLiteral("there is not enough free space for the archive's files (%1 bytes)").arg(total));
        return std::nullopt;
    }

    const QDir destination(destinationFolder);
    QStringList written;
    // Covers the files finished so far; extractCurrent has already removed the one it failed on.
    auto undo = [&] {
        for (const QString& name : written)
            QFile::remove(destination.filePath(name));
    };
    int status = unzGoToFirstFile(archive.handle());
    // Walks the archive in step with the list from the first pass, so entries[index] describes the
    // entry the archive stands on. Skipped entries must therefore advance both as well.
    for (qsizetype index = 0; status == UNZ_OK && index < entries->size(); ++index) {
        const Entry& entry = (*entries)[index];
        if (wanted.contains(entry.info.name) && entry.isRegularFile) {
            if (!extractCurrent(archive.handle(), entry, destination.filePath(entry.info.name),
                                errorMessage)) {
                undo();
                return std::nullopt;
            }
            written.append(entry.info.name);
        }
        status = unzGoToNextFile(archive.handle());
    }
    // Moving past the last entry reports the end of the list, which is the normal finish.
    if (status != UNZ_OK && status != UNZ_END_OF_LIST_OF_FILE) {
        report(errorMessage, QStringLiteral("%1 is damaged").arg(archivePath));
        undo();
        return std::nullopt;
    }
    // The names come in the archive's order; the list is empty, not absent, when the archive holds
    // none of the known files.
    return written;
}
