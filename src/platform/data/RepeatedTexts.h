#pragma once

#include "platform/data/SlotValues.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <array>
#include <string_view>

// The text values of the rows one query reads, each value that repeats held once and shared by every
// record that has it: a year of transactions names a few dozen payees and a handful of types. A slot
// whose values hardly repeat (identities, sort keys, notes) is no longer looked up once a sample of
// its values shows it, so that it costs neither a lookup nor a kept copy per row.
class RepeatedTexts {
public:
    QString text(int slot, std::string_view utf8);

private:
    struct Sample {
        int seen = 0;
        int distinct = 0;
        bool shared = true;
    };
    static constexpr int kSampleSize = 256;

    QHash<QByteArray, QString> texts_;
    std::array<Sample, SlotValues::kMaxSlots> samples_{};
};
