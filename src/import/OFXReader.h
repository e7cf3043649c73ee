#pragma once

#include "import/ActivityDictionary.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// Reads a bank's OFX or QFX activity file (SGML OFX 1.x, XML OFX 2.x, with or without its header lines)
// into an activity dictionary. It parses neither SGML nor XML: it searches for opening tags and cuts out
// what follows them. An aggregate's content runs to its closing tag; one left open runs to the next
// opening tag of its name or to the end of the aggregate that holds it, so that a transaction list whose
// closing tag never comes gives its lines rather than none. A leaf's value runs to the next "<", closed
// or not and wherever its closing tag stands; a value written as CDATA is taken from inside its wrapper.
// Tag names are matched without regard to letter case. Every search is scoped to the aggregate it
// belongs to: the file for sign-on values and statements, a statement for its account and lists, a
// transaction for its fields, each level read in one pass. An element whose content is empty after
// trimming white space is absent.
//
// Failures raise DLParseException with a reason that says what was expected and what was found, quoting
// at most a short piece of one line of the file. A file with no bank or credit-card statement, an
// unreadable posting date, or an amount or balance that is not a plain decimal (a point or a comma as
// decimal separator, at most two decimals and 34 digits, no exponent) fails as a whole, so that every
// record handed over has a day and a decimal amount on each line.
class OFXReader {
public:
    // Raises DLParseEncodingException when the file cannot be read, and what readData raises.
    static ActivityDictionary readFileForTransactions(const QString& path);
    // The bytes of a file: decoded by the encoding its header declares (ENCODING and CHARSET of OFX 1.x,
    // the XML declaration of OFX 2.x), else by detection, else as ISO Latin-1. A byte-order mark goes
    // before the header, and valid UTF-8 beyond ASCII is read as UTF-8 whatever the header says.
    static ActivityDictionary readData(const QByteArray& bytes);
    static ActivityDictionary readTransactions(const QString& text);

    // The contents of every element `tag` in `text`, in text order. With `count` other than -1, raises
    // DLParseException unless exactly that many are found.
    static QStringList elements(const QString& tag, const QString& text, int count = -1);
    static QString element(const QString& tag, const QString& text);
    // Raises DLParseException when there are two or more.
    static std::optional<QString> optionalElement(const QString& tag, const QString& text);
    // The elements of any of the tags, in text order, as (tag of the list, content).
    static QList<QPair<QString, QString>> elementsByTags(const QStringList& tags, const QString& text);

    // The calendar day of an OFX date-time, read from its first eight digits (yyyyMMdd); a time and a
    // zone after them are ignored, so the day never shifts. Nothing when those digits are no real day.
    static std::optional<Date> parseDate(const QString& text);
    // Runs of white space made one space, escaped ampersands ("&amp;", "&amp;amp;") undone.
    static QString processName(const QString& text);

    // The encoding an OFX header declares, or nothing when it declares none ICU knows.
    static std::optional<QString> declaredEncoding(QByteArrayView bytes);
};
