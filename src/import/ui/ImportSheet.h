#pragma once

#include "import/ui/ImportController.h"

#include <QDialog>

class CSVSettingView;
class ModalTitleView;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;

// The Import From Bank sheet: one window under a title header whose content is one view at a time (the
// file, the import settings, the date order, the statement choice, the CSV mapping, the summary), as its
// controller says, and the progress of the merge with its Cancel. Files are chosen through the
// FileDialogs seam.
class ImportSheet : public QDialog {
    Q_OBJECT
public:
    ImportSheet(ImportController& controller, QWidget* parent);

    // Opens the sheet for the account on the parent window.
    void showImportSheetForAccount(Account* account);

    ImportController::View currentView() const { return view_; }
    ModalTitleView* modalTitleView() const { return title_; }
    QLineEdit* fileField() const { return fileField_; }
    QPushButton* importButton() const { return import_; }
    QPushButton* settingsButton() const { return settings_; }
    QLabel* startDateField() const { return startDate_; }
    QComboBox* specialBanksPopup() const { return specialBanks_; }
    QComboBox* dateOrderPopupSettings() const { return dateOrderSettings_; }
    QLabel* dateInstructions() const { return dateInstructions_; }
    QLabel* dateText() const { return dateText_; }
    QComboBox* dateOrderPopupPrompt() const { return dateOrderPrompt_; }
    QComboBox* accountsPopup() const { return accounts_; }
    QLabel* summaryTitle() const { return summaryTitle_; }
    QLabel* matchedLabel() const { return matched_; }
    QLabel* newLabel() const { return new_; }
    QLabel* duplicateLabel() const { return duplicate_; }
    QLabel* progressLabel() const { return progressLabel_; }
    QProgressBar* progressBar() const { return progressBar_; }

    void chooseFile();
    // Escape stops a running merge rather than hiding it.
    void reject() override;

private:
    // What the first page says the import takes from the file.
    QString startDateNote() const;
    QWidget* buildMainView();
    QWidget* buildSettingsView();
    QWidget* buildDateOrderView();
    QWidget* buildAccountSelectionView();
    QWidget* buildSummaryView();
    QWidget* buildProgressView();
    void showView(ImportController::View view, const QString& title);
    void fillSummary();

    ImportController& controller_;
    ImportController::View view_ = ImportController::View::Main;
    ModalTitleView* title_;
    QStackedWidget* pages_;
    QLineEdit* fileField_ = nullptr;
    QPushButton* choose_ = nullptr;
    QPushButton* import_ = nullptr;
    QPushButton* settings_ = nullptr;
    QPushButton* forgetCSV_ = nullptr;
    QLabel* startDate_ = nullptr;
    QComboBox* specialBanks_ = nullptr;
    QComboBox* dateOrderSettings_ = nullptr;
    QPushButton* saveSettings_ = nullptr;
    QLabel* dateInstructions_ = nullptr;
    QLabel* dateText_ = nullptr;
    QComboBox* dateOrderPrompt_ = nullptr;
    QLabel* dateReading_ = nullptr;
    QPushButton* continueDate_ = nullptr;
    QComboBox* accounts_ = nullptr;
    QPushButton* continueAccount_ = nullptr;
    CSVSettingView* csvView_ = nullptr;
    QLabel* summaryTitle_ = nullptr;
    QLabel* matched_ = nullptr;
    QLabel* new_ = nullptr;
    QLabel* duplicate_ = nullptr;
    QPushButton* done_ = nullptr;
    QLabel* progressLabel_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QPushButton* cancelImport_ = nullptr;
};
