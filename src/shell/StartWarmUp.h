#pragma once

// What the start and the window's first frame ask of the libraries the first time a process uses them,
// read on workers while the main thread does other work: the region's time zone and its number and date
// forms (the zone's rules, the locale's data and the character sets of currency spacing) and fontconfig's
// configuration and font caches (parsed once per process), read while the application connects to the
// display; then Qt's list of the fonts and the image plugins that the style's first icon makes Qt load,
// read while the launch goes on and the store opens. All are kept for the whole process and may be filled
// from any thread, so the main thread later finds them ready; when it comes first, it reads them itself as
// it would have anyway.
//
// Each worker is a task of Qt's global thread pool, which the application object waits for as it ends.
class StartWarmUp {
public:
    // Before the application object: nothing here needs a display.
    static void beginWithoutDisplay();
    // Right after the application object is made.
    static void begin();
};
