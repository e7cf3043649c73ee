#pragma once

#include "import/ui/ReconcileController.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The Reconcile sheet: a statement file chosen through the FileDialogs seam, the statement to use when the
// file has several, and the findings of the comparison. It stays open until Close.
class ReconcileSheet : public QDialog {
    Q_OBJECT
public:
    ReconcileSheet(ReconcileController& controller, QWidget* parent);

    void showForAccount(Account* account);
    void chooseFile();

    QLineEdit* fileField() const { return fileField_; }

private:
    ReconcileController& controller_;
    QLineEdit* fileField_;
    QPushButton* choose_;
    QPushButton* reconcile_;
    QLabel* statementLabel_;
    QComboBox* statements_;
    QPushButton* useStatement_;
    QPlainTextEdit* findings_;
};
