/*
 * Runs a zone lookup, an amount and a date on a second thread and discards the results.
 */
#include "shell/RegionalFormsReadAhead.h"

#include "model/CurrencyFormatter.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/DateText.h"
#include "platform/foundation/Decimal.h"

#include <QVariant>

RegionalFormsReadAhead::RegionalFormsReadAhead()
    : reader_([] {
          Clock::localTimeZone();
          CurrencyFormatter money;
          money.stringForObjectValue(QVariant::fromValue(Decimal()));
          DateText(DateText::Form::Medium).text(Date());
      }) {}

RegionalFormsReadAhead::~RegionalFormsReadAhead() {
    // Waits for the reads to finish; destroying a thread that is still joinable would terminate
    // the program.
    reader_.join();
}
