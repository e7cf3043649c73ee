/*
 * Puts date orders into sentences for a person who has to choose one. The functions keep no state:
 * reading() parses sample texts in a given order and writes the days out, while
 * preselectionReason() builds its sentence on the name that readableOrder() gives.
 */
#include "import/ui/DateOrderSamples.h"

#include "platform/foundation/DLDateFormatter.h"

QString DateOrderSamples::reading(const QStringList& dateTexts, DateOrder order) {
    // With the month's name: a numeric form would only pose the question again.
    DLDateFormatter named;
    named.setDateStyle(DLDateFormatter::Style::Long);
    QStringList parts;
    for (const QString& text : dateTexts) {
        std::optional<Date> day;
        // A text that does not look like a date is not parsed at all; it leaves the day unset and
        // ends as "no day", like one that fails to parse.
        if (DateParser::looksLikeDateString(text))
            day = DateParser::parseDate(text, order);
        const QString read = day ? named.stringFromDate(*day) : QStringLiteral("no day");
        // Only the first part carries the verb "reads"; the later ones lean on it after the comma.
        parts.append(parts.isEmpty() ? QStringLiteral("%1 reads as %2").arg(text, read)
                                     : QStringLiteral("%1 as %2").arg(text, read));
    }
    return parts.isEmpty() ? QString() : parts.join(QStringLiteral(", ")) + QLatin1Char('.');
}

QString DateOrderSamples::readableOrder(DateOrder order) {
    switch (order) {
    case DateOrder::DMY:
        return QStringLiteral("Day, Month, Year");
    case DateOrder::MDY:
        return QStringLiteral("Month, Day, Year");
    case DateOrder::YMD:
        return QStringLiteral("Year, Month, Day");
    }
    return {};
}

// For the ground Region and the order DMY the result is "Every date of this file reads in more
// than one order. Day, Month, Year is the order of your region."
QString DateOrderSamples::preselectionReason(DateOrderGround ground, DateOrder order) {
    const QString lead = QStringLiteral("Every date of this file reads in more than one order. ");
    const QString name = readableOrder(order);
    switch (ground) {
    case DateOrderGround::WrittenByThisProgram:
        return lead + QStringLiteral("The file looks like an export of Tovalinder, which writes its dates "
                                     "as %1.")
                          .arg(name);
    case DateOrderGround::Remembered:
        return lead + QStringLiteral("%1 is the order of this account's earlier files.").arg(name);
    case DateOrderGround::Region:
        return lead + QStringLiteral("%1 is the order of your region.").arg(name);
    case DateOrderGround::Counted:
        return lead + QStringLiteral("%1 is the likelier order of its dates.").arg(name);
    }
    return lead;
}
