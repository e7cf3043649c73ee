#include "platform/data/RepeatedTexts.h"

QString RepeatedTexts::text(int slot, std::string_view utf8) {
    const auto size = qsizetype(utf8.size());
    Sample& sample = samples_[size_t(slot)];
    if (!sample.shared)
        return QString::fromUtf8(utf8.data(), size);
    ++sample.seen;
    // The key of a lookup borrows the row's bytes; only a value kept is copied.
    if (const auto known = texts_.constFind(QByteArray::fromRawData(utf8.data(), size));
        known != texts_.cend())
        return known.value();
    ++sample.distinct;
    if (sample.seen >= kSampleSize && sample.distinct * 2 > sample.seen)
        sample.shared = false;
    const QString value = QString::fromUtf8(utf8.data(), size);
    if (sample.shared)
        texts_.insert(QByteArray(utf8.data(), size), value);
    return value;
}
