/*
 * Loads and saves the version as a one-entry property list. Loading starts from an object that
 * knows only its path and sets the version only once each check has passed, so callers see an
 * empty version instead of an error. The path kept at loading is where persist() later writes.
 */
#include "store/DatabaseMetadata.h"

#include "platform/plist/PropertyList.h"
#include "store/CoreDataController.h"

#include <QDir>
#include <QFileInfo>
#include <QVariantMap>

#include <cmath>

QString DatabaseMetadata::defaultPath() {
    return QDir(CoreDataController::databaseFolderPath()).filePath(QStringLiteral("DatabaseMetadata.plist"));
}

DatabaseMetadata DatabaseMetadata::defaultMetadata() {
    return metadataWithPath(defaultPath());
}

DatabaseMetadata DatabaseMetadata::metadataWithPath(const QString& path) {
    DatabaseMetadata metadata;
    metadata.path_ = path;
    // Made before the existence check, so a first persist() to this path finds its folder even
    // when there is no file yet.
    CoreDataController::createPrivateFolder(QFileInfo(path).absolutePath());
    if (!QFileInfo::exists(path))
        return metadata;
    std::optional<QVariant> contents = PropertyList::readFile(path);
    if (!contents || contents->metaType().id() != QMetaType::QVariantMap)
        return metadata;
    const QVariant value = contents->toMap().value(kVersionKey);
    switch (value.metaType().id()) {
    case QMetaType::LongLong:
        metadata.version_ = value.toLongLong();
        break;
    case QMetaType::Double: {
        // A number written as a real with no fraction still names a version.
        const double number = value.toDouble();
        // 3.0 gives 3, while 3.5 gives no version. Below 1e15 a double holds whole numbers
        // exactly, so the cast loses nothing.
        if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 1e15)
            metadata.version_ = qint64(number);
        break;
    }
    default:
        break;
    }
    return metadata;
}

bool DatabaseMetadata::persistToPath(const QString& path, QString* errorMessage) const {
    QVariantMap contents;
    if (version_)
        contents.insert(kVersionKey, *version_);
    return PropertyList::writeXmlFile(contents, path, errorMessage);
}
