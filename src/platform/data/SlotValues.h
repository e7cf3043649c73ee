#pragma once

#include <QVariant>

#include <bit>
#include <cstdint>

// The values of one record's slots, keeping only the slots that hold a value, in one block sized to
// them: most records leave half their slots empty (no notes, no bank details, no schedule), and a
// record is read for every row of a large list. An empty slot (or one the record cannot have) reads as
// an invalid QVariant, and setting a slot to an invalid value empties it. A reference to a value stays
// valid until a slot of the same record gains or loses its value.
class SlotValues {
public:
    using Mask = std::uint64_t;
    static constexpr int kMaxSlots = 64;

    SlotValues() = default;
    ~SlotValues();
    SlotValues(const SlotValues&) = delete;
    SlotValues& operator=(const SlotValues&) = delete;

    const QVariant& at(int slot) const { return holds(slot) ? values_[position(slot)] : invalid(); }
    bool holds(int slot) const {
        return unsigned(slot) < unsigned(kMaxSlots) && ((present_ >> slot) & 1u) != 0;
    }
    // Sets the slot and answers its previous value.
    QVariant exchange(int slot, QVariant value);
    void set(int slot, QVariant value) { exchange(slot, std::move(value)); }
    // Room for `count` values, so that filling that many slots takes no further block.
    void reserve(int count);

private:
    int size() const { return std::popcount(present_); }
    int position(int slot) const { return std::popcount(present_ & ((Mask(1) << slot) - 1)); }
    static const QVariant& invalid();

    QVariant* values_ = nullptr; // size() values, in the order of their slots
    Mask present_ = 0;
    std::uint8_t capacity_ = 0;
};
