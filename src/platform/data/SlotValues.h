#pragma once

#include <QVariant>

#include <bit>
#include <cstddef>
#include <cstdint>

// The values of one record's slots, keeping only the slots that hold a value, in one block sized to
// them: most records leave half their slots empty (no notes, no bank details, no schedule), and a
// record is read for every row of a large list. An empty slot (or one the record cannot have) reads as
// an invalid QVariant, and setting a slot to an invalid value empties it. A reference to a value stays
// valid until a slot of the same record gains or loses its value. A new record, whose values come one
// at a time, holds a place for every slot instead, each found without counting.
class SlotValues {
public:
    using Mask = std::uint64_t;
    static constexpr int kMaxSlots = 64;

    SlotValues() = default;
    ~SlotValues();
    SlotValues(const SlotValues&) = delete;
    SlotValues& operator=(const SlotValues&) = delete;

    const QVariant& at(int slot) const {
        return holds(slot) ? values_[everySlotHeld_ ? slot : position(slot)] : invalid();
    }
    bool holds(int slot) const {
        return unsigned(slot) < unsigned(kMaxSlots) && ((present_ >> slot) & 1u) != 0;
    }
    // Sets the slot and answers its previous value.
    QVariant exchange(int slot, QVariant value);
    // Sets the slot, in place where it has one.
    void set(int slot, const QVariant& value) { setValue(slot, value); }
    void set(int slot, QVariant&& value) { setValue(slot, std::move(value)); }
    // A place for each of `slotCount` slots, in an empty SlotValues.
    void holdEverySlot(int slotCount);

    // The values of a record being read, gathered slot by slot in increasing order (an invalid value
    // leaves its slot empty) and then taken by an empty SlotValues in one block of their size.
    class Gathering {
    public:
        Gathering() = default;
        ~Gathering();
        Gathering(const Gathering&) = delete;
        Gathering& operator=(const Gathering&) = delete;
        void add(int slot, QVariant value);

    private:
        friend class SlotValues;
        alignas(QVariant) std::byte storage_[sizeof(QVariant) * kMaxSlots];
        Mask present_ = 0;
        int count_ = 0;
    };
    void take(Gathering& values); // only into an empty SlotValues; `values` is left empty

private:
    template <class Value> void setValue(int slot, Value&& value);
    void reserve(int count);
    int size() const { return std::popcount(present_); }
    int position(int slot) const { return std::popcount(present_ & ((Mask(1) << slot) - 1)); }
    static const QVariant& invalid();

    // size() values, in the order of their slots; or, with every slot held, capacity_ values by slot.
    QVariant* values_ = nullptr;
    Mask present_ = 0;
    std::uint8_t capacity_ = 0;
    bool everySlotHeld_ = false;
};

template <class Value> void SlotValues::setValue(int slot, Value&& value) {
    const bool valid = value.isValid();
    if (everySlotHeld_) {
        Q_ASSERT(slot < capacity_);
        values_[slot] = std::forward<Value>(value);
        present_ = valid ? present_ | (Mask(1) << slot) : present_ & ~(Mask(1) << slot);
    } else if (valid && holds(slot)) {
        values_[position(slot)] = std::forward<Value>(value);
    } else {
        exchange(slot, QVariant(std::forward<Value>(value)));
    }
}
