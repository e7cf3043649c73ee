#pragma once

#include "import/DateParser.h"

#include <QString>
#include <QStringList>

// What the two date-order questions show beside the order chosen: a file's telling date texts read in
// that order, as days in the region's long form with the month's name, so that a wrong choice is seen before
// it is taken; and why the order was preselected.
class DateOrderSamples {
public:
    // "01/02/2023 reads as 1 February 2023, 01/03/2023 as 1 March 2023."; a text that is no day in the order
    // "reads as no day". Empty for no texts.
    static QString reading(const QStringList& dateTexts, DateOrder order);
    // The sentence that says why `order` is preselected for a file whose dates read in more than one order.
    static QString preselectionReason(DateOrderGround ground, DateOrder order);
    static QString readableOrder(DateOrder order);
};
