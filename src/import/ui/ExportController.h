#pragma once

#include "widgets/Alerts.h"

#include <functional>

class Account;
class QWidget;

// Saves all transactions of one account as a CSV file (for a spreadsheet) or a QIF file (for another
// finance application): the text is built first, then the save panel asks for the file ("Export As:",
// the account's name proposed). The file is written whole or not at all; a failure is told in an alert
// instead of passing in silence.
class ExportController {
public:
    ExportController(std::function<int(const AlertRequest&)> alert, QWidget* parentWindow);

    void setAccount(Account* account) { account_ = account; }
    Account* account() const { return account_; }
    void setIsCSV(bool csv) { isCSV_ = csv; }
    bool isCSV() const { return isCSV_; }

    // Runs the export; false when cancelled or the file could not be written.
    bool confirm();

private:
    std::function<int(const AlertRequest&)> alert_;
    QWidget* parentWindow_;
    Account* account_ = nullptr;
    bool isCSV_ = false;
};
