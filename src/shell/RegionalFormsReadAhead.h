#pragma once

#include <thread>

// The region's time zone and its number and date forms take some milliseconds to read the first time a
// process uses them (the zone's rules, the locale's data). Made before the application object, this reads
// them on a thread of its own while the main thread connects to the display, so that the start's first
// amounts and dates find them read. It ends with its owner.
class RegionalFormsReadAhead {
public:
    RegionalFormsReadAhead();
    ~RegionalFormsReadAhead();
    RegionalFormsReadAhead(const RegionalFormsReadAhead&) = delete;
    RegionalFormsReadAhead& operator=(const RegionalFormsReadAhead&) = delete;

private:
    std::thread reader_;
};
