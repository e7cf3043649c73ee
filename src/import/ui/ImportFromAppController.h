#pragma once

#include "import/AccountDictionary.h"
#include "import/DateParser.h"
#include "import/ImportException.h"
#include "import/ImportOperation.h"
#include "import/ui/CSVSettingsController.h"
#include "platform/data/ObjectID.h"
#include "widgets/Alerts.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class ObjectContext;
struct SaveNotification;

// The import of another application's file: a QIF file with account blocks becomes new accounts; a QIF
// file with transactions only, or a CSV file (mapped column by column), goes into the account the person
// picks. The import runs as an ImportOperation on a thread and context of its own, with progress and
// Abort; nothing of it reaches the store unless all of it does, and its one save is then taken into the
// main context, which tells every screen. When the date order is in question the date-format view asks
// for it and the same import runs again, from the store as it was. State lives here; the sheet shows the
// view it is told. Main thread.
class ImportFromAppController : public QObject {
    Q_OBJECT
public:
    enum class View { Main, AccountSelection, CSVSettings, Progress, DateFormat };
    // The items of the date-format pop-up, in order.
    enum DateFormatItem { Automatic, MDY, DMY, YMD };
    struct Services {
        std::function<void()> save;
        std::function<int(const AlertRequest&)> alert;
        std::function<void(const QString& event, const QVariantMap& properties)> track;
        std::function<ObjectID()> selectedAccount; // the sidebar's account, or a null identifier
        std::function<void(const ObjectID& account)> selectAccount;
        std::function<void(int status)> exitProcess;
    };

    ImportFromAppController(ObjectContext& mainContext, Services services);
    ~ImportFromAppController() override;

    // Opening: forgets the file, turns the ask box off, shows the main view.
    void showSheet();
    void showMainSheet();
    const QString& filename() const { return filename_; }
    void setFilename(const QString& path) { filename_ = path; }
    static QStringList fileTypes() { return {"qif", "csv", "qmtf"}; }
    bool shouldAskForDateFormat() const { return shouldAskForDateFormat_; }
    void setShouldAskForDateFormat(bool ask) { shouldAskForDateFormat_ = ask; }
    bool isQIFImport() const { return isQIFImport_; }

    void import();
    void cancel();

    // The account view: every account by name, and the one to preselect.
    QList<QPair<QString, ObjectID>> accountChoices() const;
    int preselectedAccountIndex() const;
    void confirmAccountSelection(const ObjectID& account);
    void cancelAccountSelection() { showMainSheet(); }

    CSVSettingsController& csvController() { return csv_; }
    void didFinishParsingCSV(const CSVSettingsController::ImportAttempt& attempt);
    void userDidCancelCSVImport() { showMainSheet(); }

    // The progress view.
    void abort();
    bool isImporting() const { return operation_ != nullptr; }

    // The date-format view.
    const QString& dateFormatSheetTitle() const { return dateFormatTitle_; }
    const QString& dateFormatSheetMessage() const { return dateFormatMessage_; }
    const QString& sampleDate() const { return sampleDate_; }
    // The file's telling dates read in the item's order; empty for the automatic item.
    QString dateSampleReading(DateFormatItem item) const;
    bool isDateFormatItemVisible(DateFormatItem item) const { return itemVisible_[size_t(item)]; }
    // None: no item is visible.
    std::optional<DateFormatItem> selectedDateFormatItem() const { return selectedItem_; }
    void confirmDateFormatSelection(DateFormatItem item);
    void cancelDateFormatSheet();
    static QString humanReadableDateFormat(const QString& order);
    std::optional<DateOrder> userSelectedDateFormat() const { return userSelectedDateFormat_; }

signals:
    void viewChanged(ImportFromAppController::View view);
    void progressChanged(qint64 value, qint64 maximum);
    void progressLabelChanged(const QString& label);
    // The running import stops and takes back what it saved; Abort has nothing more to do.
    void stopping();
    // The import ended (or the person cancelled): the sheet closes.
    void closed();

private:
    void show(View view);
    void showAccountSelectSheet();
    void beginImportOperation();
    void performCSVImportOperation();
    void startOperation(std::unique_ptr<ImportOperation> operation);
    void finishSuccessfulImport(const ImportOperationResult& result);
    void handleImportException(const ImportException& exception);
    void crashWithError(const QString& message);
    // "Imported 2 accounts, 120 transactions and 3 new categories."
    static QString summaryText(const ImportOperationResult& result);
    void showDateFormatSheet(const ImportException& exception);
    void selectFirstVisibleItem();
    void endOperation();

    ObjectContext& context_;
    Services services_;
    QString filename_;
    bool isQIFImport_ = false;
    bool shouldAskForDateFormat_ = false;
    ObjectID targetAccountID_;
    std::optional<AccountDictionary> csvAccountsDictionary_;
    std::optional<DateOrder> userSelectedDateFormat_;
    std::unique_ptr<ImportOperation> operation_;
    CSVSettingsController csv_;
    QString dateFormatTitle_;
    QString dateFormatMessage_;
    QString sampleDate_;
    QStringList dateSamples_;
    std::array<bool, 4> itemVisible_{true, true, true, true};
    std::optional<DateFormatItem> selectedItem_;
};
