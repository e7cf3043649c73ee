#pragma once

// What the window's first frame asks of the desktop's libraries, read on a worker while the main thread
// opens the store: the fonts fontconfig knows (its configuration files are parsed once per process, on
// the first font measured), the image plugins that the style's first icon makes Qt load and the
// character sets ICU reads for the first amount written. All are kept for the whole process and may be
// filled from any thread, so the main thread later finds them ready; when it comes first, it reads them
// itself as it would have anyway.
//
// The worker is one task of Qt's global thread pool, which the application object waits for as it ends.
class StartWarmUp {
public:
    static void begin();
};
