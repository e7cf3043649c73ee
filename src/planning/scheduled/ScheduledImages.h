#pragma once

#include <QIcon>
#include <QString>

// The images of the scheduled screen, drawn by code so that they are sharp at every size: "FlagDue" (a red
// dot with an exclamation mark), "FlagRecurring" (a grey circling arrow) and "WelcomeScheduledIcon" (a
// calendar page with a repeat mark). An unknown name gives a null icon.
class ScheduledImages {
public:
    static QIcon image(const QString& name);
};
