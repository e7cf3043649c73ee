#include "platform/data/SlotValues.h"

#include <cstring>
#include <new>
#include <utility>

// Values move between blocks as bytes, which Qt guarantees is sound for a QVariant.
static_assert(QTypeInfo<QVariant>::isRelocatable);

SlotValues::~SlotValues() {
    const int count = size();
    for (int i = 0; i < count; ++i)
        values_[i].~QVariant();
    ::operator delete(values_);
}

const QVariant& SlotValues::invalid() {
    static const QVariant none;
    return none;
}

void SlotValues::reserve(int count) {
    if (count <= capacity_)
        return;
    auto* block = static_cast<QVariant*>(::operator new(sizeof(QVariant) * size_t(count)));
    if (values_ != nullptr)
        std::memcpy(static_cast<void*>(block), static_cast<const void*>(values_),
                    sizeof(QVariant) * size_t(size()));
    ::operator delete(values_);
    values_ = block;
    capacity_ = std::uint8_t(count);
}

QVariant SlotValues::exchange(int slot, QVariant value) {
    const int at = position(slot);
    const int count = size();
    const Mask bit = Mask(1) << slot;
    if (holds(slot)) {
        if (value.isValid())
            return std::exchange(values_[at], std::move(value));
        QVariant old = std::move(values_[at]);
        values_[at].~QVariant();
        std::memmove(static_cast<void*>(values_ + at), static_cast<const void*>(values_ + at + 1),
                     sizeof(QVariant) * size_t(count - at - 1));
        present_ &= ~bit;
        return old;
    }
    if (!value.isValid())
        return {};
    reserve(count + 1);
    std::memmove(static_cast<void*>(values_ + at + 1), static_cast<const void*>(values_ + at),
                 sizeof(QVariant) * size_t(count - at));
    new (values_ + at) QVariant(std::move(value));
    present_ |= bit;
    return {};
}
