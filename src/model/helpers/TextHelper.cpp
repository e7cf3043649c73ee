#include "model/helpers/TextHelper.h"

#include <QRandomGenerator>

QString TextHelper::pluralize(const QString& word, int64_t count) {
    return count == 1 ? QStringLiteral("%1 %2").arg(count).arg(word)
                      : QStringLiteral("%1 %2s").arg(count).arg(word);
}

namespace {
// Sort keys only break ties between records made in the same instant: the process's seeded generator is
// enough, where asking the system costs a system call per character of every new transaction.
QChar randomAlphaNumeric() {
    const uint32_t r = uint32_t(QRandomGenerator::global()->bounded(36));
    // 0 to 9 are the digits; 10 to 35 run from "z" (code 122) down to "a" (97).
    return r < 10 ? QChar(char16_t(u'0' + r)) : QChar(char16_t(132 - r));
}
} // namespace

QString TextHelper::hashWithLength(uint32_t length) {
    QString hash;
    hash.reserve(length);
    for (uint32_t i = 0; i < length; ++i)
        hash += randomAlphaNumeric();
    return hash;
}

QString TextHelper::randomAlphaNumericCharacter() {
    return QString(randomAlphaNumeric());
}
