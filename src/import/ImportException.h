#pragma once

#include <QString>
#include <QVariantMap>

#include <exception>
#include <optional>
#include <string>

// What a reader raises when a file cannot be read. A reader either returns a complete record or raises
// one of these; no partly built record is ever handed over. The name tells the kind of failure (the
// sheets choose their alert by it), the reason is the text shown to the user, and the user info carries
// the values an alert needs ("string", "sampleText", "parseFailed"). Reasons and user info quote the file
// through excerpt() only.
class ImportException : public std::exception {
public:
    ImportException(QString name, std::optional<QString> reason, QVariantMap userInfo = {});

    const QString& name() const { return name_; }
    const std::optional<QString>& reason() const { return reason_; }
    const QVariantMap& userInfo() const { return userInfo_; }
    const char* what() const noexcept override { return what_.c_str(); }

    // A piece of a file fit to quote in a reason: its first line, cut to a few dozen characters ("…"
    // marks a cut), so that a message never fills with the file's contents.
    static QString excerpt(const QString& text);

private:
    QString name_;
    std::optional<QString> reason_;
    QVariantMap userInfo_;
    std::string what_;
};

// A file whose content does not read: a missing element, an unreadable amount or date.
class DLParseException : public ImportException {
public:
    explicit DLParseException(const QString& reason)
        : ImportException(QStringLiteral("DLParseException"), reason) {}
};

// A file that cannot be read as text at all.
class DLParseEncodingException : public ImportException {
public:
    DLParseEncodingException() : ImportException(QStringLiteral("DLParseEncodingException"), std::nullopt) {}
};

// The order of day, month and year in a file's date texts is not known; the import sheet asks the user.
class DLParseAmbiguousDateException : public ImportException {
public:
    explicit DLParseAmbiguousDateException(QVariantMap userInfo)
        : ImportException(QStringLiteral("DLParseAmbiguousDateException"), std::nullopt,
                          std::move(userInfo)) {}
};

// A CSV row whose mapped columns do not read; the reason is one of the keys below.
class DLCSVParseException : public ImportException {
public:
    DLCSVParseException(const QString& reason, QVariantMap userInfo = {})
        : ImportException(QStringLiteral("DLCSVParseException"), reason, std::move(userInfo)) {}
};

inline const QString DLCSVParseExceptionInvalidDateFormat =
    QStringLiteral("DLCSVParseExceptionInvalidDateFormat");
inline const QString DLCSVParseExceptionInvalidAmountFormat =
    QStringLiteral("DLCSVParseExceptionInvalidAmountFormat");
inline const QString DLCSVParseExceptionUnknownReason = QStringLiteral("DLCSVParseExceptionUnknownReason");
// A sign column's text that says neither debit nor credit; the user info names the text and its "row"
// (1 for the file's first row).
inline const QString DLCSVParseExceptionInvalidAmountSign =
    QStringLiteral("DLCSVParseExceptionInvalidAmountSign");

// The structure of a QIF file of another application is not what its kind requires.
class QIFParseError : public ImportException {
public:
    explicit QIFParseError(const QString& reason) : ImportException(QStringLiteral("ParseError"), reason) {}
};

// A two-digit date component outside 1 to 99; raised and caught inside the date-order guess.
class InvalidFieldValueException : public ImportException {
public:
    InvalidFieldValueException()
        : ImportException(QStringLiteral("Invalid field value"),
                          QStringLiteral("The value should be between 1 and 99")) {}
};

// The date order of a file of another application is in question; the sheet asks for it. The reason is
// one of the four below; the user info holds "sampleText" and, where one is known, "dateFormat".
class DateFormatException : public ImportException {
public:
    DateFormatException(const QString& reason, QVariantMap userInfo)
        : ImportException(QStringLiteral("DateFormatException"), reason, std::move(userInfo)) {}
};

inline const QString AskForDateFormat = QStringLiteral("AskForDateFormat");
inline const QString DateFormatCannotBeDetermined = QStringLiteral("DateFormatCannotBeDetermined");
inline const QString ParsingFailedWithSelectedDateFormat =
    QStringLiteral("ParsingFailedWithSelectedDateFormat");
inline const QString ParsingFailedWithDetectedDateFormat =
    QStringLiteral("ParsingFailedWithDetectedDateFormat");

// The person stopped a background import.
class ImportAbort : public ImportException {
public:
    ImportAbort() : ImportException(QStringLiteral("Abort"), std::nullopt) {}
};
