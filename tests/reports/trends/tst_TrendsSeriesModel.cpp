#include "reports/trends/TrendsSeriesModel.h"

#include "model/Account.h"
#include "model/CategoryDL.h"
#include "platform/foundation/UserDefaults.h"
#include "support/FixtureStore.h"
#include "support/SeamGuard.h"
#include "support/TestSupport.h"
#include "tst_TrendsSeriesModel.moc"
