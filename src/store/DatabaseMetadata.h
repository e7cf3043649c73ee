#pragma once

#include <QString>

#include <optional>

// The file beside the store that says which data-compatibility version wrote it: an XML property list
// holding one dictionary entry, "DLMetadataDataCompatibilityVersionKey", an integer. It is read in
// either property-list form and always written whole and atomically with only that key.
class DatabaseMetadata {
public:
    static inline const QString kVersionKey = QStringLiteral("DLMetadataDataCompatibilityVersionKey");

    static QString defaultPath(); // the data folder + "DatabaseMetadata.plist"
    static DatabaseMetadata defaultMetadata();
    // Creates the file's folder when it is missing. A file that cannot be read, is no dictionary or
    // lacks an integer under the key gives no version.
    static DatabaseMetadata metadataWithPath(const QString& path);

    std::optional<qint64> dataCompatibilityVersion() const { return version_; }
    void setDataCompatibilityVersion(std::optional<qint64> version) { version_ = version; }

    bool persist() const { return persistToPath(path_); }
    bool persistToPath(const QString& path, QString* errorMessage = nullptr) const;

private:
    QString path_;
    std::optional<qint64> version_;
};
