/*
 * Joins a failure's name and reason into one what() text, and cuts text from a file to a short
 * quotable piece.
 */
#include "import/ImportException.h"

ImportException::ImportException(QString name, std::optional<QString> reason, QVariantMap userInfo)
    : name_(std::move(name)), reason_(std::move(reason)), userInfo_(std::move(userInfo)) {
    QString text = name_;
    if (reason_)
        text += QStringLiteral(": ") + *reason_;
    what_ = text.toStdString();
}

QString ImportException::excerpt(const QString& text) {
    constexpr qsizetype kLongest = 40;
    qsizetype end = 0;
    while (end < text.size() && end < kLongest && text[end] != QLatin1Char('\n') &&
           text[end] != QLatin1Char('\r'))
        ++end;
    // A cut never splits a surrogate pair.
    if (end > 0 && end < text.size() && text[end - 1].isHighSurrogate())
        --end;
    // Three letters and a line end give the three letters and the mark; one line of 40 characters
    // or fewer comes back whole.
    return end == text.size() ? text : text.left(end) + QChar(0x2026);
}
