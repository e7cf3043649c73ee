#pragma once

#include "platform/foundation/Date.h"

#include <QString>

class ObjectContext;

// The sample database (the archive "DemoData.zip" of the demonstration build) and the step that brings
// its dates up to the present. The sample data is recognised by exactly one transaction with the marker
// title. Nothing is saved here; the caller's next save keeps the changes.
class SampleData {
public:
    static inline const QString kMarkerTitle = QStringLiteral("This is Sample Data g3feaf");

    static bool isSampleData(ObjectContext& context);
    // Moves every transaction by the whole months from its latest month to today's, renames a lone budget
    // "<year> Budget" starting the month before today's, and moves the scheduled items by the days that
    // make the earliest due today.
    static void performUpdateDateOnSampleData(ObjectContext& context, const Date& today);
};
