#pragma once

#include <QString>

class QWidget;

// The person picks the folder that their file-sync service keeps in step between computers. Only a folder
// they can write to is taken; anything else is refused with an alert and the setting stays as it was. The
// folder is stored, canonical, as the sync folder setting.
class SharedFolderChooser {
public:
    // True when a folder was chosen and stored; `startIn` empty starts the dialog in the home folder.
    static bool choose(const QString& startIn, QWidget* parent);
};
