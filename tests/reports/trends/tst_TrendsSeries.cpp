#include "reports/trends/TrendsSeries.h"

#include "model/Account.h"
#include "model/CategoryDL.h"
#include "reports/trends/TrendsSeriesComputation.h"
#include "support/FixtureStore.h"
#include "support/SeamGuard.h"
#include "support/TestSupport.h"
#include "tst_TrendsSeries.moc"
