/*
 * Writes the transactions of one account to a file the person picks, as CSV or QIF. The account
 * and the format are set first, then confirm() does all the work in one call and reports a failed
 * write through the alert function it was given.
 */
#include "import/ui/ExportController.h"

#include "import/AccountExport.h"
#include "model/Account.h"
#include "platform/foundation/Error.h"
#include "widgets/FileDialogs.h"

ExportController::ExportController(std::function<int(const AlertRequest&)> alert, QWidget* parentWindow)
    : alert_(std::move(alert)), parentWindow_(parentWindow) {}

bool ExportController::confirm() {
    if (!account_)
        return false;
    // Every transaction of the account, whatever the list shows at the moment.
    const QString text = isCSV_ ? AccountExport::exportTransactionsToCSV(*account_)
                                : AccountExport::exportTransactionsToQIF(*account_);
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.title = isCSV_ ? QStringLiteral("Export as CSV") : QStringLiteral("Export as QIF");
    request.nameFieldLabel = QStringLiteral("Export As:");
    request.proposedName = account_->name();
    request.fileTypes = {isCSV_ ? QStringLiteral("csv") : QStringLiteral("qif")};
    const QString path = FileDialogs::run(request, parentWindow_);
    // An empty path means the panel was cancelled. That returns false without an alert, so the
    // caller cannot tell it from a failed write by the result alone.
    if (path.isEmpty())
        return false;
    Error error;
    if (!AccountExport::writeToFile(text, path, &error)) {
        alert_({QStringLiteral("The file could not be saved."), error.localizedDescription, {}, 0, false});
        return false;
    }
    return true;
}
