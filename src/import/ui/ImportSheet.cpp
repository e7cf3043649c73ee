/*
 * Builds the pages of the bank import dialog and shows the one its controller asks for. The
 * constructor creates each page once and stacks it; from then on the user's choices go to the
 * controller, whose viewChanged signal leads to showView, which fills the page and brings it
 * forward. The sheet holds no import data of its own: choices travel as item data of the combo
 * boxes, and texts are read from the controller at each showing. showImportSheetForAccount starts
 * a session, chooseFile supplies the file, and reject or Done closes the window.
 */
#include "import/ui/ImportSheet.h"

#include "import/ui/CSVSettingView.h"
#include "import/ui/CurrentPageStack.h"
#include "import/ui/SheetPages.h"
#include "model/Account.h"
#include "widgets/FileDialogs.h"
#include "widgets/ModalTitleView.h"
#include "widgets/Sheets.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

using SheetPages::button;
using SheetPages::plainLabel;

// Each row carries its ImportController tag as data, so the sheet selects a row with findData and
// reads it with currentData, never by position. The row order matters only for the fallback to row
// 0 in showView. The prompt leaves Automatic out because there the user has to name one concrete
// order.
void fillDateOrders(QComboBox* popup, bool withAutomatic) {
    if (withAutomatic)
        popup->addItem(QStringLiteral("Automatic"), ImportController::kAutomatic);
    popup->addItem(QStringLiteral("Month, Day, Year"), ImportController::kMDY);
    popup->addItem(QStringLiteral("Day, Month, Year"), ImportController::kDMY);
    popup->addItem(QStringLiteral("Year, Month, Day"), ImportController::kYMD);
}

} // namespace

// The pages are built before the connections are made, since progressLabel_ and csvView_ are
// passed to connect as objects and must exist by then.
ImportSheet::ImportSheet(ImportController& controller, QWidget* parent)
    : QDialog(parent), controller_(controller) {
    setObjectName(QStringLiteral("ImportSheet"));
    setWindowTitle(QStringLiteral("Import From Bank"));
    title_ = new ModalTitleView(this);
    pages_ = new CurrentPageStack(this);
    // showView uses int(view) as the page index, so these calls have to follow the order of the
    // ImportController::View values: the main page at 0, the settings at 1, and so on to the
    // progress at 6. A page inserted in the middle shifts every page after it.
    pages_->addWidget(buildMainView());
    pages_->addWidget(buildSettingsView());
    pages_->addWidget(buildDateOrderView());
    pages_->addWidget(buildAccountSelectionView());
    csvView_ = new CSVSettingView(controller_.csvController(), pages_);
    pages_->addWidget(csvView_);
    pages_->addWidget(buildSummaryView());
    pages_->addWidget(buildProgressView());

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title_);
    layout->addWidget(pages_, 1);

    connect(&controller_, &ImportController::viewChanged, this, &ImportSheet::showView);
    connect(&controller_, &ImportController::progressChanged, this,
            [this](qint64 value, qint64 maximum) { SheetPages::setProgress(progressBar_, value, maximum); });
    connect(&controller_, &ImportController::progressLabelChanged, progressLabel_, &QLabel::setText);
    // The CSV page reports to the controller and not to the sheet, so leaving it also goes through
    // viewChanged like the other steps.
    connect(csvView_, &CSVSettingView::didFinishParsingCSV, &controller_,
            &ImportController::didFinishParsingCSV);
    connect(csvView_, &CSVSettingView::userDidCancelCSVImport, &controller_,
            &ImportController::userDidCancelCSVImport);
}

QWidget* ImportSheet::buildMainView() {
    QBoxLayout* layout = nullptr;
    QWidget* view = SheetPages::page(this, QStringLiteral("mainView"), layout);
    fileField_ = new QLineEdit(view);
    fileField_->setObjectName(QStringLiteral("fileField"));
    // Read-only because the field shows just the file name. The controller gets the full path from
    // chooseFile, and typed text would never reach it.
    fileField_->setReadOnly(true);
    fileField_->setPlaceholderText(QStringLiteral("An OFX, QFX, QIF or CSV file from your bank"));
    fileField_->setMinimumWidth(320);
    choose_ = button(QStringLiteral("Choose..."), view, QStringLiteral("chooseButton"));
    startDate_ = plainLabel(view, QStringLiteral("startDateField"));
    startDate_->setForegroundRole(QPalette::PlaceholderText);
    settings_ = button(QStringLiteral("Settings..."), view, QStringLiteral("settingsButton"));
    forgetCSV_ = button(QStringLiteral("Forget CSV Settings"), view, QStringLiteral("forgetCSVButton"));
    auto* cancel = button(QStringLiteral("Cancel"), view, QStringLiteral("cancelButton"));
    import_ = button(QStringLiteral("Import"), view, QStringLiteral("importButton"));
    import_->setDefault(true);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(fileField_, 1);
    fileRow->addWidget(choose_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(settings_);
    buttons->addWidget(forgetCSV_);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(import_);
    layout->addLayout(fileRow);
    layout->addWidget(startDate_);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(choose_, &QPushButton::clicked, this, &ImportSheet::chooseFile);
    connect(import_, &QPushButton::clicked, &controller_, &ImportController::import);
    // reject is virtual, so this click runs ImportSheet::reject, the same path that Escape takes.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(settings_, &QPushButton::clicked, &controller_, &ImportController::showSettings);
    // Asks the controller again after forgetting, rather than hiding the button outright, so it
    // stays visible if settings still exist.
    connect(forgetCSV_, &QPushButton::clicked, this, [this] {
        controller_.forgetCSVImportSettings();
        forgetCSV_->setVisible(controller_.hasCSVImportSettings());
    });
    return view;
}

QWidget* ImportSheet::buildSettingsView() {
    QBoxLayout* layout = nullptr;
    QWidget* view = SheetPages::page(this, QStringLiteral("settingsView"), layout);
    specialBanks_ = new QComboBox(view);
    specialBanks_->setObjectName(QStringLiteral("specialBanksPopup"));
    specialBanks_->addItem(QStringLiteral("Standard (rules of known banks apply)"),
                           ImportController::kNoSpecialBank);
    specialBanks_->addItem(QStringLiteral("Ignore transaction IDs of the bank's files"),
                           ImportController::kIgnoreFitIDs);
    specialBanks_->addItem(QStringLiteral("No bank rules"), ImportController::kNoBankRules);
    dateOrderSettings_ = new QComboBox(view);
    dateOrderSettings_->setObjectName(QStringLiteral("dateOrderPopupSettings"));
    fillDateOrders(dateOrderSettings_, true);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Bank:"), specialBanks_);
    form->addRow(QStringLiteral("Dates of QIF and CSV files:"), dateOrderSettings_);
    auto* buttonBox = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, view);
    saveSettings_ = buttonBox->button(QDialogButtonBox::Save);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addWidget(buttonBox);
    // Both tags are handed over together, and only on Save. Cancel passes no values on, and the
    // next showing of this page sets both boxes from the controller again.
    connect(buttonBox, &QDialogButtonBox::accepted, this, [this] {
        controller_.saveSettings(specialBanks_->currentData().toInt(),
                                 dateOrderSettings_->currentData().toInt());
    });
    connect(buttonBox, &QDialogButtonBox::rejected, &controller_, &ImportController::cancelFromDialog);
    return view;
}

QWidget* ImportSheet::buildDateOrderView() {
    QBoxLayout* layout = nullptr;
    QWidget* view = SheetPages::page(this, QStringLiteral("dateOrderView"), layout);
    dateInstructions_ = plainLabel(view, QStringLiteral("dateInstructions"));
    dateText_ = plainLabel(view, QStringLiteral("dateText"), false);
    // Changing a copy of the label's own font keeps its family and size and alters just the
    // weight.
    QFont sampleFont = dateText_->font();
    sampleFont.setBold(true);
    dateText_->setFont(sampleFont);
    dateOrderPrompt_ = new QComboBox(view);
    dateOrderPrompt_->setObjectName(QStringLiteral("dateOrderPopupPrompt"));
    // Filled before the handler below is connected: adding the first item moves the current index
    // from -1 to 0, which would run the handler while dateReading_ is still null.
    fillDateOrders(dateOrderPrompt_, false);
    auto* cancel = button(QStringLiteral("Cancel"), view, QStringLiteral("cancelDateOrderButton"));
    continueDate_ = button(QStringLiteral("Continue"), view, QStringLiteral("continueFromDateOrderButton"));
    dateReading_ = plainLabel(view, QStringLiteral("dateReading"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Date in the file:"), dateText_);
    form->addRow(QStringLiteral("Order:"), dateOrderPrompt_);
    layout->addWidget(dateInstructions_);
    layout->addLayout(form);
    layout->addWidget(dateReading_);
    layout->addStretch(1);
    // Shows how the sample date reads in the order just picked, so a wrong choice is visible
    // before Continue.
    connect(dateOrderPrompt_, &QComboBox::currentIndexChanged, this, [this] {
        dateReading_->setText(controller_.dateSampleReading(dateOrderPrompt_->currentData().toInt()));
    });
    layout->addLayout(SheetPages::buttonRow({cancel, continueDate_}));
    connect(cancel, &QPushButton::clicked, &controller_, &ImportController::cancelFromDialog);
    connect(continueDate_, &QPushButton::clicked, this,
            [this] { controller_.continueFromDateOrder(dateOrderPrompt_->currentData().toInt()); });
    return view;
}

QWidget* ImportSheet::buildAccountSelectionView() {
    QBoxLayout* layout = nullptr;
    QWidget* view = SheetPages::page(this, QStringLiteral("accountSelectionView"), layout);
    auto* instructions = plainLabel(view, QStringLiteral("accountInstructions"));
    instructions->setText(QStringLiteral("This file holds several statements. Choose the one to import."));
    accounts_ = new QComboBox(view);
    accounts_->setObjectName(QStringLiteral("accountsPopup"));
    auto* cancel = button(QStringLiteral("Cancel"), view, QStringLiteral("cancelAccountButton"));
    continueAccount_ = button(QStringLiteral("Continue"), view, QStringLiteral("continueFromAccountButton"));
    layout->addWidget(instructions);
    layout->addWidget(accounts_);
    layout->addStretch(1);
    layout->addLayout(SheetPages::buttonRow({cancel, continueAccount_}));
    connect(cancel, &QPushButton::clicked, &controller_, &ImportController::cancelFromDialog);
    // The item data is the index that accountChoices gave with the label, so the controller gets
    // its own index back whatever row the statement stands in.
    connect(continueAccount_, &QPushButton::clicked, this,
            [this] { controller_.continueFromAccountSelector(accounts_->currentData().toInt()); });
    return view;
}

QWidget* ImportSheet::buildSummaryView() {
    QBoxLayout* layout = nullptr;
    QWidget* view = SheetPages::page(this, QStringLiteral("summaryView"), layout);
    summaryTitle_ = plainLabel(view, QStringLiteral("summaryTitle"));
    QFont bold = summaryTitle_->font();
    bold.setBold(true);
    summaryTitle_->setFont(bold);
    matched_ = plainLabel(view, QStringLiteral("matchedLabel"));
    new_ = plainLabel(view, QStringLiteral("newLabel"));
    duplicate_ = plainLabel(view, QStringLiteral("duplicateLabel"));
    done_ = button(QStringLiteral("Done"), view, QStringLiteral("doneButton"));
    layout->addWidget(summaryTitle_);
    layout->addWidget(matched_);
    layout->addWidget(new_);
    layout->addWidget(duplicate_);
    layout->addStretch(1);
    layout->addLayout(SheetPages::buttonRow({done_}));
    // accept closes the sheet directly, without the test for a running import that reject makes.
    connect(done_, &QPushButton::clicked, this, &QDialog::accept);
    return view;
}

QWidget* ImportSheet::buildProgressView() {
    // The helper builds the whole page and hands back its widgets. They are kept as members
    // because the progress signals update the label and the bar, and showView focuses the button.
    const SheetPages::Progress progress = SheetPages::progressPage(
        this, QStringLiteral("progressView"), QStringLiteral("Cancel"), QStringLiteral("cancelImportButton"));
    progressLabel_ = progress.label;
    progressBar_ = progress.bar;
    cancelImport_ = progress.stop;
    connect(cancelImport_, &QPushButton::clicked, &controller_, &ImportController::abort);
    return progress.page;
}

// During an import a request to close becomes an abort and this call leaves the window open; it
// closes on a request made when isImporting is false. The window's own close button ends up here
// too, because QDialog turns closing into reject.
void ImportSheet::reject() {
    if (controller_.isImporting())
        controller_.abort();
    else
        QDialog::reject();
}

// The sheet can be opened again after an earlier session, so the old file name is cleared first. A
// null account gives an empty subtitle.
void ImportSheet::showImportSheetForAccount(Account* account) {
    fileField_->clear();
    // Every text of the first page is in place before the sheet is fitted to it.
    title_->setSubtitle(account ? account->name() : QString());
    controller_.showImportSheetForAccount(account);
    Sheets::begin(this, parentWidget(), {});
}

// An empty start date from the controller selects the plain sentence; otherwise the date replaces
// %1 in the longer one. It is only a note and filters nothing itself.
QString ImportSheet::startDateNote() const {
    const QString start = controller_.startDateText();
    return start.isEmpty()
               ? QStringLiteral("Every transaction of the file will be imported.")
               : QStringLiteral(
                     "The latest transaction from the bank is of %1. Every transaction of the file "
                     "that is not in the account yet will be imported.")
                     .arg(start);
}

// A dismissed dialog returns an empty path and leaves the earlier choice as it was. Otherwise the
// path goes to the controller first, because canImport is asked right after it. For
// "/data/may.ofx" the field shows "may.ofx" and the tooltip the whole path.
void ImportSheet::chooseFile() {
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Open;
    request.title = QStringLiteral("Choose a File to Import");
    request.fileTypes = ImportController::fileTypes();
    const QString path = FileDialogs::run(request, this);
    if (path.isEmpty())
        return;
    controller_.setFilename(path);
    fileField_->setText(QFileInfo(path).fileName());
    fileField_->setToolTip(path);
    import_->setEnabled(controller_.canImport());
    import_->setFocus();
}

// Handles viewChanged. Each case fills its page from the controller before showPage is called at
// the end, so the window is arranged around the current texts. A dialog has one default button at
// a time, so the pages that want Enter to press their main button claim it again at each showing.
void ImportSheet::showView(ImportController::View view, const QString& title) {
    view_ = view;
    title_->setTitle(title);
    pages_->setCurrentIndex(int(view)); // before focus moves into it
    switch (view) {
    case ImportController::View::Main:
        startDate_->setText(startDateNote());
        import_->setEnabled(controller_.canImport());
        forgetCSV_->setVisible(controller_.hasCSVImportSettings());
        // With a file ready to import the focus goes to Import; without one it goes to Choose, the
        // only useful next step.
        import_->setDefault(true);
        (controller_.canImport() ? static_cast<QWidget*>(import_) : choose_)->setFocus();
        break;
    case ImportController::View::Settings:
        // findData returns -1 for a tag that has no row, and index -1 would leave the box blank.
        // std::max turns that into 0, so an unknown tag selects the first row.
        specialBanks_->setCurrentIndex(std::max(0, specialBanks_->findData(controller_.specialBankTag())));
        dateOrderSettings_->setCurrentIndex(
            std::max(0, dateOrderSettings_->findData(controller_.dateOrderSettingsTag())));
        saveSettings_->setDefault(true);
        specialBanks_->setFocus();
        break;
    case ImportController::View::DateOrder:
        dateInstructions_->setText(controller_.dateInstructions());
        dateText_->setText(controller_.dateText());
        dateOrderPrompt_->setCurrentIndex(
            std::max(0, dateOrderPrompt_->findData(controller_.dateOrderPromptTag())));
        // Set here as well as in the handler, because currentIndexChanged stays silent when the
        // index does not move. If row 0 was current and is selected again for another file, the
        // old reading would remain beside the new date.
        dateReading_->setText(controller_.dateSampleReading(dateOrderPrompt_->currentData().toInt()));
        continueDate_->setDefault(true);
        dateOrderPrompt_->setFocus();
        break;
    case ImportController::View::AccountSelection:
        // The box outlives a showing, so without this the statements of an earlier file would stay
        // in the list.
        accounts_->clear();
        for (const auto& [label, index] : controller_.accountChoices())
            accounts_->addItem(label, index);
        // With no rows currentData is invalid and toInt would yield 0, which looks like a real
        // statement index, so Continue is disabled.
        continueAccount_->setEnabled(accounts_->count() > 0);
        continueAccount_->setDefault(true);
        accounts_->setFocus();
        break;
    case ImportController::View::CSVSettings:
        // The CSV page is created once in the constructor, so it is told to reload each time it
        // comes forward.
        csvView_->reload();
        csvView_->importButton()->setDefault(true);
        csvView_->tableView()->setFocus();
        break;
    case ImportController::View::Summary:
        fillSummary();
        done_->setDefault(true);
        done_->setFocus();
        break;
    case ImportController::View::Progress:
        // With the focus on Cancel, the space bar is enough to stop the import.
        cancelImport_->setFocus();
        break;
    }
    // Only the CSV mapping may be resized.
    SheetPages::showPage(this, pages_, int(view), view == ImportController::View::CSVSettings,
                         QSize(600, 390));
}

// Visibility is set on every call, not just when hiding: after a summary with an empty duplicate
// text, a later one that has duplicates must bring the label back.
void ImportSheet::fillSummary() {
    const ImportResult& result = controller_.importSummary();
    summaryTitle_->setText(ImportController::summaryTitle(result));
    matched_->setText(ImportController::matchedLabel(result));
    new_->setText(ImportController::newLabel(result));
    const QString duplicates = ImportController::duplicateLabel(result);
    duplicate_->setText(duplicates);
    duplicate_->setVisible(!duplicates.isEmpty());
}
