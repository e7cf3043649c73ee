#pragma once

#include "import/ui/ImportFromAppController.h"

#include <QDialog>

class CSVSettingView;
class ModalTitleView;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;

// The Import from App sheet: one window whose content is the view its controller names (the file with the
// ask-for-the-date-format box, the target account, the CSV mapping, the progress with Abort, the date
// format). The window stays responsive while the import runs: the progress moves and Abort answers.
class ImportFromAppSheet : public QDialog {
    Q_OBJECT
public:
    ImportFromAppSheet(ImportFromAppController& controller, QWidget* parent);

    void showSheetOnWindow();
    void chooseFile();

    ImportFromAppController::View currentView() const { return view_; }
    ModalTitleView* modalTitleView() const { return title_; }
    QLineEdit* fileField() const { return fileField_; }
    QPushButton* importButton() const { return import_; }
    QCheckBox* askForFormatCheckbox() const { return ask_; }
    QComboBox* accountPopupButton() const { return accounts_; }
    QProgressBar* progressBar() const { return progressBar_; }
    QLabel* progressLabel() const { return progressLabel_; }
    QPushButton* abortButton() const { return abort_; }
    QLabel* dateFormatSheetMessage() const { return dateMessage_; }
    QLabel* sampleDate() const { return sampleDate_; }
    QComboBox* dateFormatPopup() const { return datePopup_; }

protected:
    void reject() override;

private:
    QWidget* buildMainView();
    QWidget* buildAccountView();
    QWidget* buildProgressView();
    QWidget* buildDateFormatView();
    void showView(ImportFromAppController::View view);

    ImportFromAppController& controller_;
    ImportFromAppController::View view_ = ImportFromAppController::View::Main;
    ModalTitleView* title_;
    QStackedWidget* pages_;
    QLineEdit* fileField_ = nullptr;
    QPushButton* choose_ = nullptr;
    QPushButton* import_ = nullptr;
    QCheckBox* ask_ = nullptr;
    QComboBox* accounts_ = nullptr;
    QPushButton* confirmAccount_ = nullptr;
    CSVSettingView* csvView_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QLabel* progressLabel_ = nullptr;
    QPushButton* abort_ = nullptr;
    QLabel* dateMessage_ = nullptr;
    QLabel* sampleDate_ = nullptr;
    QLabel* dateReading_ = nullptr;
    QComboBox* datePopup_ = nullptr;
    QPushButton* confirmDate_ = nullptr;
};
