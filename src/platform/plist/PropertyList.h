#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

// Property lists, read in either of their forms (XML or binary) and written as XML.
//
// Value mapping, both ways:
//   dictionary <-> QVariantMap (QVariantHash is accepted when writing)
//   array      <-> QVariantList (QStringList is accepted when writing)
//   string     <-> QString            integer <-> qint64 (any integral QVariant when writing)
//   real       <-> double             boolean <-> bool
//   date       <-> QDateTime in UTC (QDate is accepted when writing, as 00:00 UTC); XML keeps whole
//                  seconds, so a written date loses its milliseconds
//   data       <-> QByteArray         uid (keyed archives) -> quint64, read only
// A real's decimal text is not kept by the format's reader: QString::number(value, 'g',
// QLocale::FloatingPointShortest) gives back the shortest text that reads as the same double.
class PropertyList {
public:
    // Either form; the form is told by the first bytes. Empty or malformed data gives no value and an
    // explanation in errorMessage (when given).
    static std::optional<QVariant> fromData(const QByteArray& data, QString* errorMessage = nullptr);
    static std::optional<QVariant> readFile(const QString& path, QString* errorMessage = nullptr);

    // XML text of the value; none when the value (or anything inside it) has no property-list form.
    static std::optional<QByteArray> toXml(const QVariant& value, QString* errorMessage = nullptr);
    // Writes the XML form whole and atomically: a reader sees the old file or the new one, never a part.
    static bool writeXmlFile(const QVariant& value, const QString& path, QString* errorMessage = nullptr);
};
