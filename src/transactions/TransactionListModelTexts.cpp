/*
 * Turns rows and days into display strings: relative dates, titles, category breakdowns, amounts
 * and balances. Names and currency codes come from the tables filled by loadCategories and
 * loadAccounts, and titles, parts and amounts from a row's details, so both must be read before
 * these texts mean anything. The parts of a split row pass through one shared ordering, which lets
 * labels and amounts be built separately and joined by position. Number formatters are built on
 * first use and kept per currency code.
 */
#include "transactions/TransactionListModel.h"

#include "model/General.h"
#include "model/helpers/ArrayExtensions.h"
#include "model/helpers/StringExtensions.h"

#include <algorithm>

// ---- Texts ----

QString TransactionListModel::friendlyDate(const Date& day) const {
    // The difference is signed, the given day minus today, so -1 is the day before today.
    switch (day.numberOfDaysAfter_DL(Date::today_DL())) {
    case -1:
        return tr("Yesterday");
    case 0:
        return tr("Today");
    case 1:
        return tr("Tomorrow");
    default:
        return dateFormatter_.text(day);
    }
}

QString TransactionListModel::categoryBasedTitle(const TransactionListRow& row) const {
    QList<TransactionListRow::Part> parts = row.parts();
    const auto nameOf = [this](qint64 category) {
        const auto found = categories_.constFind(category);
        // A link of 0 means no category; an id absent from the loaded categories gets the same
        // fallback name.
        return category != 0 && found != categories_.cend() ? found->name : QStringLiteral("Uncategorized");
    };
    if (parts.size() == 1)
        return nameOf(parts.first().category);
    // Largest signed amount first: parts of -20 and -5 name the -5 category first. Equal amounts
    // keep the order of the parts.
    std::stable_sort(parts.begin(), parts.end(),
                     [](const auto& a, const auto& b) { return a.amount > b.amount; });
    QStringList names;
    for (const TransactionListRow::Part& part : parts)
        names.append(nameOf(part.category));
    return naturalLanguageList_dl(removeDuplicates_dl(names));
}

QString TransactionListModel::titleOf(const TransactionListRow& row) const {
    return isPresent_dl(row.title()) ? row.title() : categoryBasedTitle(row);
}

QList<TransactionListRow::Part> TransactionListModel::sortedParts(const TransactionListRow& row) const {
    // Categorised parts by amount ascending (equal amounts by name), then uncategorised ones by amount
    // descending: the order of Transaction::sortedSplits.
    QList<TransactionListRow::Part> categorised;
    QList<TransactionListRow::Part> uncategorised;
    // Being in the loaded table decides the group, not a nonzero link, so a part whose category is
    // not loaded sorts as uncategorised.
    for (const TransactionListRow::Part& part : row.parts())
        (categories_.contains(part.category) ? categorised : uncategorised).append(part);
    std::stable_sort(categorised.begin(), categorised.end(), [this](const auto& a, const auto& b) {
        if (a.amount != b.amount)
            return a.amount < b.amount;
        return categories_.value(a.category).name < categories_.value(b.category).name;
    });
    std::stable_sort(uncategorised.begin(), uncategorised.end(),
                     [](const auto& a, const auto& b) { return a.amount > b.amount; });
    return categorised + uncategorised;
}

QStringList TransactionListModel::partLabels(const TransactionListRow& row) const {
    QStringList labels;
    for (const TransactionListRow::Part& part : sortedParts(row)) {
        const auto found = categories_.constFind(part.category);
        labels.append((found != categories_.cend() ? found->nameWithEmoji : QStringLiteral("Uncategorized")) +
                      QStringLiteral(": "));
    }
    return labels;
}

// Entry i belongs to entry i of partLabels, because both walk sortedParts of the same row; a
// change of order or filtering must be made there.
QStringList TransactionListModel::partAmounts(const TransactionListRow& row) const {
    const NumberFormatter& formatter = partFormatter(currencyCodeOf(row));
    QStringList amounts;
    for (const TransactionListRow::Part& part : sortedParts(row))
        amounts.append(formatter.stringFromNumber(part.amount));
    return amounts;
}

QString TransactionListModel::categoryText(const TransactionListRow& row) const {
    const QList<TransactionListRow::Part> parts = row.parts();
    // A single part shows no amount, and without a known category the text is empty rather than
    // "Uncategorized".
    if (parts.size() == 1) {
        const auto found = categories_.constFind(parts.first().category);
        return found != categories_.cend() ? found->nameWithEmoji : QString();
    }
    const QStringList labels = partLabels(row);
    const QStringList amounts = partAmounts(row);
    QStringList lines;
    for (qsizetype i = 0; i < labels.size(); ++i)
        lines.append(labels[i] + amounts[i]);
    return lines.join(QLatin1Char('\n'));
}

// An account that is not loaded yields an empty code. Outside a single account's list, rows start
// with account 0 until readDetails fills it in.
QString TransactionListModel::currencyCodeOf(const TransactionListRow& row) const {
    return accounts_.value(row.account).currencyCode;
}

const CurrencyFormatter& TransactionListModel::amountFormatter(const QString& currencyCode) const {
    auto found = amountFormatters_.find(currencyCode);
    if (found == amountFormatters_.end())
        found = amountFormatters_.insert(currencyCode, General::formatterForCurrency(currencyCode));
    return *found;
}

const NumberFormatter& TransactionListModel::partFormatter(const QString& currencyCode) const {
    auto found = partFormatters_.find(currencyCode);
    if (found == partFormatters_.end()) {
        // The currency's own digits and grouping, without its symbol; negatives with a leading "-".
        NumberFormatter formatter(NumberFormatter::Style::Currency);
        formatter.setCurrencyCode(currencyCode);
        // The pattern is read after the currency is set, then loses its currency placeholder
        // (U+00A4) and no-break spaces. A pattern "¤#,##0.00" ends up as "#,##0.00;-#,##0.00",
        // where the half after the semicolon formats negatives.
        QString positive = formatter.positiveFormat();
        positive.remove(QChar(0x00A4));
        positive = positive.trimmed();
        positive.remove(QChar(0x00A0));
        formatter.setFormat(positive + QStringLiteral(";-") + positive);
        found = partFormatters_.insert(currencyCode, formatter);
    }
    return *found;
}

QString TransactionListModel::amountText(const TransactionListRow& row) const {
    return amountFormatter(currencyCodeOf(row)).stringFromNumber(row.amount);
}

QString TransactionListModel::balanceText(const TransactionListRow& row) const {
    // Without this check a row would show a balance that computeRunningBalances never filled in.
    if (!computesRunningBalances())
        return QString();
    return amountFormatter(currencyCodeOf(row)).stringFromNumber(row.runningBalance);
}
