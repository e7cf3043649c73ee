#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

// An error value, as validation, the store and the sync engine report them: a domain and a code, the
// text shown to the user, further entries, and for a merged error (code 1560) the single errors it lists.
struct Error {
    QString domain;
    int code = 0;
    QString localizedDescription;
    QVariantMap userInfo;
    QList<Error> detailedErrors;

    static Error make(const QString& domain, int code, const QString& description,
                      QVariantMap userInfo = {}) {
        return Error{domain, code, description, std::move(userInfo), {}};
    }
    bool isMultiple() const { return code == 1560; }
    bool operator==(const Error& other) const = default;
};

// Domains the system reports in.
inline const QString DLDucatelErrorDomain = QStringLiteral("DLDucatelErrorDomain");
inline const QString DucatelGeneralError = QStringLiteral("Ducatel.GeneralError");
inline const QString DucatelValidationError = QStringLiteral("Ducatel.ValidationError");
// Errors of the object graph itself (the stand-in of the platform's data layer): 1560 several errors,
// 1570 a mandatory value or relationship is missing, 1550 a value failed its attribute check.
inline const QString DLDataErrorDomain = QStringLiteral("DLDataErrorDomain");
// Errors of reading and writing files: 4 no such file, 257 no permission to read, 256 any other failure.
inline const QString DLFileErrorDomain = QStringLiteral("DLFileErrorDomain");
