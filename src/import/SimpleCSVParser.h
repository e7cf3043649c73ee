#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

using CSVRows = QList<QStringList>;

// Turns a CSV file into rows of equal width.
// The dialect: the delimiter is the first comma, semicolon or tab outside quotes on the first line that
// is not blank (none there: one field per row); a field may be enclosed in double quotes, inside which
// delimiters and line breaks are text and a doubled quote stands for one; LF, CR LF and CR end a row. Rows of
// blank fields only (an empty line at the end) are left out. A quote that is never closed is an error that
// names the line it opens on, rather than a field swallowing the rest of the file. Rows have no length limit.
class SimpleCSVParser {
public:
    // The file's rows, decoded with the detected encoding or as ISO Latin-1. Nothing when the file cannot
    // be read or gives no rows. Raises DLParseException for a quote that is never closed.
    static std::optional<CSVRows> parseFile(const QString& path);
    // The same for text already decoded.
    static std::optional<CSVRows> parseText(const QString& text);

    // The row's length, less one when its last text is blank.
    static qsizetype numberOfColumnsIn(const QStringList& row);
    static bool allRowsHaveSameNumberOfColumns(const CSVRows& rows);

    // The rows as the tokeniser splits them, before blank rows are left out and widths are evened.
    static CSVRows tokenize(const QString& text);
    static QChar detectDelimiter(const QString& text); // a null QChar when there is none
};
