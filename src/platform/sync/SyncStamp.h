#pragma once

#include <QString>

#include <compare>
#include <cstdint>
#include <optional>

// A hybrid logical clock reading: milliseconds of wall time plus a counter that orders events within one
// millisecond. Readings with wall time 0 are the "minimum" clocks given to values that were never stamped
// (seeded records), so that any real change beats them.
struct HlcTime {
    int64_t wall = 0;
    uint32_t counter = 0;

    static constexpr int64_t maxWall = int64_t(1) << 47; // far beyond any real clock; bounds hostile input
    static constexpr uint32_t maxCounter = 0xFFFF;
    // The latest reading taken from another computer: a clock that observed one later could run out of
    // readings and repeat itself. Some 35 years below the end of the range, centuries beyond any real clock.
    static constexpr int64_t maxRemoteWall = maxWall - (int64_t(1) << 40);

    bool isValid() const { return wall >= 0 && wall < maxWall && counter <= maxCounter; }
    bool isMinimum() const { return wall == 0; }
    bool isAcceptableFromAnotherComputer() const { return isValid() && wall < maxRemoteWall; }
    auto operator<=>(const HlcTime&) const = default;

    QString toString() const; // "wall:counter"
    static std::optional<HlcTime> fromString(const QString& text);
};

// The stamp of one last-writer-wins register: the clock of the change and the device that made it.
// Stamps are totally ordered (clock first, then the device identifier), so every computer picks the same
// winner. Kept as fixed-width text whose byte order is the stamp order.
struct SyncStamp {
    HlcTime time;
    QString device; // an upper-case UUID without braces, 36 characters

    auto operator<=>(const SyncStamp& other) const {
        if (auto order = time <=> other.time; order != 0)
            return order;
        return device.compare(other.device) <=> 0;
    }
    bool operator==(const SyncStamp& other) const = default;

    // Below every stamp a change can carry.
    static SyncStamp lowest() { return {{0, 0}, QStringLiteral("00000000-0000-0000-0000-000000000000")}; }

    QString toKey() const;
    static std::optional<SyncStamp> fromKey(const QString& key);
};
