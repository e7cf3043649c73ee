#pragma once

#include "import/ui/CSVSettingsController.h"

#include <QWidget>

class CSVRowsModel;
class PopupHeaderView;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

// The CSV column-mapping view: the file's rows in a table whose column headers pop up the fields still to
// place, the three options (with the negative side of a sign column), the remember choice (a bank import
// only), the instruction, Import and Cancel. With the keyboard, Space or Alt+Down on a cell opens its
// column's menu. Import reads the rows; a text that does not read is named in an alert and the view stays.
class CSVSettingView : public QWidget {
    Q_OBJECT
public:
    explicit CSVSettingView(CSVSettingsController& controller, QWidget* parent = nullptr);

    // Shows the controller's rows (after its setupWithRows).
    void reload();

    QTableView* tableView() const { return tableView_; }
    QCheckBox* hasHeaderCheckbox() const { return hasHeader_; }
    QCheckBox* separateAmountSignCheckbox() const { return separateSign_; }
    QCheckBox* separateDepositWithdrawalCheckbox() const { return separateDepositWithdrawal_; }
    QCheckBox* rememberSettingCheckbox() const { return remember_; }
    QPushButton* importButton() const { return import_; }
    QLabel* instructionField() const { return instruction_; }
    CSVRowsModel* model() const { return model_; }

    // Pops up the field menu of the column under its header; the choice maps or unmaps it.
    void showMenuForColumn(int column);
    // Each column as wide as its widest text, from 80 to 160 points.
    void sizeTableColumnsToFitContent();

signals:
    void didFinishParsingCSV(const CSVSettingsController::ImportAttempt& attempt);
    void userDidCancelCSVImport();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateUIStates();
    void import();

    CSVSettingsController& controller_;
    CSVRowsModel* model_;
    QTableView* tableView_;
    PopupHeaderView* header_;
    QCheckBox* hasHeader_;
    QCheckBox* separateSign_;
    QComboBox* negativeSide_;
    QCheckBox* separateDepositWithdrawal_;
    QCheckBox* remember_;
    QLabel* instruction_;
    QPushButton* import_;
    QPushButton* cancel_;
};
