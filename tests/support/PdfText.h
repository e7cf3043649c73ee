#pragma once

// Reading back what a test printed to PDF, as a person would read the pages: the text of each page
// (poppler's pdftotext, in its layout mode), and the first page as a PNG into the screenshot folder
// (TOVALINDER_SCREENSHOTS) when it is set.

#include <QDir>
#include <QProcess>
#include <QStringList>

namespace test {

// The text of every page, in order; empty when the file cannot be read.
inline QStringList pdfPages(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    QStringList pages = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast(); // the text ends with a form feed after the last page
    return pages;
}

inline void pdfScreenshot(const QString& path, const QString& name) {
    const QString folder = qEnvironmentVariable("TOVALINDER_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QProcess::execute(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                       QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                       QStringLiteral("-singlefile"), path, QDir(folder).filePath(name)});
}

} // namespace test
