/*
 * Keeps the values of numbered slots in one block, with a bit in present_ for each slot that has a
 * valid value. Normally only those values are stored, packed in slot order; after holdEverySlot()
 * each slot has its fixed place, invalid ones included. A Gathering collects values first, and
 * take() then moves them over in one allocation.
 */
#include "platform/data/SlotValues.h"

#include <cstring>
#include <new>
#include <utility>

// Values move between blocks as bytes, which Qt guarantees is sound for a QVariant.
static_assert(QTypeInfo<QVariant>::isRelocatable);

SlotValues::~SlotValues() {
    const int count = everySlotHeld_ ? capacity_ : size();
    for (int i = 0; i < count; ++i)
        values_[i].~QVariant();
    ::operator delete(values_);
}

const QVariant& SlotValues::invalid() {
    static const QVariant none;
    return none;
}

// The old block is freed without running destructors: its values live on in the new block, and
// destroying them would release their data twice.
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

void SlotValues::holdEverySlot(int slotCount) {
    Q_ASSERT(present_ == 0 && values_ == nullptr);
    reserve(slotCount);
    for (int slot = 0; slot < slotCount; ++slot)
        new (values_ + slot) QVariant();
    everySlotHeld_ = true;
}

QVariant SlotValues::exchange(int slot, QVariant value) {
    const Mask bit = Mask(1) << slot;
    if (everySlotHeld_) {
        Q_ASSERT(slot < capacity_);
        present_ = value.isValid() ? present_ | bit : present_ & ~bit;
        return std::exchange(values_[slot], std::move(value));
    }
    const int at = position(slot);
    // With slots 1, 4 and 6 held, clearing 4 moves the value of 6 down one place; setting 4 again
    // moves it back up.
    if (holds(slot)) {
        if (value.isValid())
            return std::exchange(values_[at], std::move(value));
        const int count = size();
        QVariant old = std::move(values_[at]);
        values_[at].~QVariant();
        std::memmove(static_cast<void*>(values_ + at), static_cast<const void*>(values_ + at + 1),
                     sizeof(QVariant) * size_t(count - at - 1));
        present_ &= ~bit;
        return old;
    }
    if (!value.isValid())
        return {};
    const int count = size();
    reserve(count + 1);
    std::memmove(static_cast<void*>(values_ + at + 1), static_cast<const void*>(values_ + at),
                 sizeof(QVariant) * size_t(count - at));
    // After the move this place holds no live value, so one is constructed, not assigned. The bit
    // is set last because reserve() copies as many values as present_ counts.
    new (values_ + at) QVariant(std::move(value));
    present_ |= bit;
    return {};
}

SlotValues::Gathering::~Gathering() {
    auto* values = reinterpret_cast<QVariant*>(storage_);
    for (int i = 0; i < count_; ++i)
        values[i].~QVariant();
}

void SlotValues::Gathering::add(int slot, QVariant value) {
    Q_ASSERT((present_ >> slot) == 0); // in increasing order
    if (!value.isValid())
        return;
    new (reinterpret_cast<QVariant*>(storage_) + count_) QVariant(std::move(value));
    present_ |= Mask(1) << slot;
    ++count_;
}

void SlotValues::take(Gathering& values) {
    Q_ASSERT(present_ == 0 && !everySlotHeld_);
    reserve(values.count_);
    if (values.count_ > 0)
        std::memcpy(static_cast<void*>(values_), static_cast<const void*>(values.storage_),
                    sizeof(QVariant) * size_t(values.count_));
    present_ = values.present_;
    // The values now belong to this block; with the count at zero, the Gathering's destructor
    // leaves them alone.
    values.present_ = 0;
    values.count_ = 0;
}
