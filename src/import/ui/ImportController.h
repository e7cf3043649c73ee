#pragma once

#include "import/ActivityDictionary.h"
#include "import/BankFileReadOperation.h"
#include "import/BankImportOperation.h"
#include "import/BankMerge.h"
#include "import/DateParser.h"
#include "import/ui/CSVSettingsController.h"
#include "platform/data/ObjectID.h"
#include "widgets/Alerts.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class Account;
class ImportException;
class ObjectContext;

// The Import From Bank flow for one account: the file (OFX, QFX, QIF or CSV, by its suffix), then as the
// file needs the choice of one statement, the CSV column mapping, the date order (asked when it cannot be
// guessed, when dates do not read with it, and when the guess rests on counting alone), then the merge
// into the account, the save and the summary of matched, new and duplicate lines, with the account
// selected. It also keeps the account's two import settings (date order, special bank). Reader failures
// are alerts with the reader's reason; a failed read changes no transaction. State lives here; the sheet
// shows the view it is told and calls back. Main thread. Every question is answered before the merge
// starts; the file is read off the main thread first (BankFileReadOperation), then the merge runs on a
// thread and context of its own (BankImportOperation) with progress; Cancel drops either whole; the main
// context takes the merge's one save in.
class ImportController : public QObject {
    Q_OBJECT
public:
    enum class View { Main, Settings, DateOrder, AccountSelection, CSVSettings, Summary, Progress };
    struct Services {
        std::function<void()> save;
        std::function<int(const AlertRequest&)> alert;
        std::function<void(const QString& event, const QVariantMap& properties)> track;
        std::function<void(const ObjectID& account)> selectAccount;
    };
    // Pop-up tags of the date order (settings: -1 automatic) and of the special bank (-1 none).
    static constexpr int kAutomatic = -1;
    static constexpr int kMDY = 0;
    static constexpr int kDMY = 1;
    static constexpr int kYMD = 2;
    static constexpr int kNoSpecialBank = -1;
    static constexpr int kIgnoreFitIDs = 0;
    static constexpr int kNoBankRules = 1;

    ImportController(ObjectContext& context, Services services);
    ~ImportController() override;

    // Opening: forgets the file and the last summary, shows the main view.
    void showImportSheetForAccount(Account* account);
    Account* account() const;
    // The day of the latest line from the bank, else the day after the start-balance day ("MM/dd/yyyy").
    QString startDateText() const;
    const QString& filename() const { return filename_; }
    void setFilename(const QString& path) { filename_ = path; }
    bool canImport() const { return !filename_.isEmpty(); }
    static QStringList fileTypes() { return {"ofx", "qfx", "qif", "csv"}; }

    void import();
    void cancelFromDialog();
    // The file's read or the merge under way; abort() stops it, and it ends on the main view with nothing
    // written.
    bool isImporting() const { return operation_ != nullptr || reading_ != nullptr; }
    void abort();

    // The statements of a file with several, each with its label ("Checking xxxx6789").
    QList<QPair<QString, int>> accountChoices() const;
    void continueFromAccountSelector(int recordIndex);
    static QString accountLabel(const ActivityAccount& record);

    CSVSettingsController& csvController() { return csv_; }
    void didFinishParsingCSV(const CSVSettingsController::ImportAttempt& attempt);
    void userDidCancelCSVImport() { cancelFromDialog(); }
    void forgetCSVImportSettings();
    bool hasCSVImportSettings() const;

    // The date-order prompt.
    int dateOrderPromptTag() const { return dateOrderPromptTag_; }
    const QString& dateText() const { return dateText_; }
    const QString& dateInstructions() const { return dateInstructions_; }
    // The file's telling dates read in the order of the tag ("01/02/2023 reads as 1 Feb 2023, ...").
    QString dateSampleReading(int tag) const;
    void continueFromDateOrder(int tag);

    // The import settings view.
    void showSettings();
    int specialBankTag() const;
    int dateOrderSettingsTag() const;
    void saveSettings(int specialBankTag, int dateOrderTag);

    // The summary of the last import.
    const ImportResult& importSummary() const { return importSummary_; }
    static QString summaryTitle(const ImportResult& result);
    static QString matchedLabel(const ImportResult& result);
    static QString newLabel(const ImportResult& result);
    // Empty when there is no duplicate (the label is hidden).
    static QString duplicateLabel(const ImportResult& result);

    // The question asked before a statement goes into an account that is not obviously its own: the
    // file's currency is not the account's, or its bank account is not the one the account last
    // imported. Nothing when neither is so (or the file does not say).
    // The question a bank QIF file with categories or splits raises: a bank import takes neither.
    static std::optional<AlertRequest> categoriesQuestion(const ActivityDictionary& dictionary);
    static std::optional<AlertRequest> statementQuestion(const Account& account,
                                                         const ActivityAccount& statement);

signals:
    void viewChanged(ImportController::View view, const QString& title);
    // The merge's progress (maximum 0: not known) and what it is doing.
    void progressChanged(qint64 value, qint64 maximum);
    void progressLabelChanged(const QString& label);

private:
    static QString statementAccountKey(const ActivityAccount& statement);
    static void rememberStatementAccount(const Account& account, const QString& statementKey);
    void show(View view, const QString& title);
    // Reads the file in the background; fileRead() goes on from there.
    void readFile();
    void fileRead(const BankFileReadResult& result);
    void showStartingUp();
    void merge();
    void finishMerge(const BankImportResult& result);
    void mergeFailed(const ImportException& exception, const QString& dateOrder);
    void mergeNotSaved(const QString& message, const std::optional<SaveNotification>& partSaved);
    void endOperation();
    void showDateOrderPrompt(const QVariantMap& userInfo);
    void showCSVSetting(const CSVRows& rows);
    // `isAccountsFile`: whether the file is the accounts file of another application, when already known.
    void handle(const ImportException& exception, std::optional<bool> isAccountsFile = std::nullopt);
    static DateOrder orderForTag(int tag);
    static int tagForOrder(const QString& order);

    ObjectContext& context_;
    Services services_;
    ObjectID accountID_;
    QString filename_;
    std::optional<ActivityDictionary> activityDictionary_;
    ImportResult importSummary_;
    int numberOfTimesDateParsingFailed_ = 0;
    // The person confirmed the date order for the import under way.
    bool dateOrderConfirmed_ = false;
    bool statementConfirmed_ = false;
    QString statementKey_; // of the statement being merged, kept with the account once merged
    CSVSettingsController csv_;
    std::unique_ptr<BankImportOperation> operation_;
    BankFileReadOperation* reading_ = nullptr; // owned; abandoned reads delete themselves
    int dateOrderPromptTag_ = kMDY;
    QString dateText_;
    QStringList dateSamples_;
    QString dateInstructions_;
};
