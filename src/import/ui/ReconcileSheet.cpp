/*
 * Lets the user pick a bank statement file, start the comparison with an account and read what
 * does not match. The dialog compares nothing itself: clicks go to the controller, and the
 * controller's two signals decide what is on show, either the row for picking a statement or the
 * text of the findings. The constructor builds the widgets and makes the connections once;
 * showForAccount then opens the same dialog for one account after another. The controller is held
 * by reference, so it must outlive the dialog.
 */
#include "import/ui/ReconcileSheet.h"

#include "model/Account.h"
#include "widgets/FileDialogs.h"
#include "widgets/ModalTitleView.h"
#include "widgets/Sheets.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

ReconcileSheet::ReconcileSheet(ReconcileController& controller, QWidget* parent)
    : QDialog(parent), controller_(controller) {
    setObjectName(QStringLiteral("Reconcile"));
    setWindowTitle(QStringLiteral("Reconcile Account"));
    auto* title = new ModalTitleView(this);
    title->setTitle(QStringLiteral("Reconcile Account"));
    title->setSubtitle(
        QStringLiteral("Compare the account with a statement file (OFX or QFX) from your bank."));
    fileField_ = new QLineEdit(this);
    fileField_->setObjectName(QStringLiteral("fileField"));
    fileField_->setReadOnly(true);
    fileField_->setMinimumWidth(320);
    choose_ = new QPushButton(QStringLiteral("Choose..."), this);
    choose_->setObjectName(QStringLiteral("chooseButton"));
    // Push buttons in a QDialog are auto-default unless told otherwise, so with the focus here
    // Return would press this one instead of Reconcile.
    choose_->setAutoDefault(false);
    reconcile_ = new QPushButton(QStringLiteral("Reconcile"), this);
    reconcile_->setObjectName(QStringLiteral("reconcileButton"));
    reconcile_->setDefault(true);
    reconcile_->setEnabled(false);
    statementLabel_ = new QLabel(QStringLiteral("This file holds several statements. Use:"), this);
    statements_ = new QComboBox(this);
    statements_->setObjectName(QStringLiteral("statementPopup"));
    useStatement_ = new QPushButton(QStringLiteral("Use Statement"), this);
    useStatement_->setObjectName(QStringLiteral("useStatementButton"));
    useStatement_->setAutoDefault(false);
    findings_ = new QPlainTextEdit(this);
    findings_->setObjectName(QStringLiteral("findingsView"));
    findings_->setReadOnly(true);
    findings_->setPlaceholderText(QStringLiteral("The lines that do not match show here."));
    findings_->setMinimumHeight(140);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setAutoDefault(false);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(fileField_, 1);
    fileRow->addWidget(choose_);
    auto* statementRow = new QHBoxLayout;
    statementRow->addWidget(statementLabel_);
    statementRow->addWidget(statements_, 1);
    statementRow->addWidget(useStatement_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);
    buttons->addWidget(reconcile_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addLayout(fileRow);
    layout->addLayout(statementRow);
    layout->addWidget(findings_, 1);
    layout->addLayout(buttons);

    // Captures only the dialog pointer, so the copies kept by the two connections below stay
    // usable after the constructor returns.
    auto showChoice = [this](bool shown) {
        statementLabel_->setVisible(shown);
        statements_->setVisible(shown);
        useStatement_->setVisible(shown);
    };
    showChoice(false);
    connect(choose_, &QPushButton::clicked, this, &ReconcileSheet::chooseFile);
    connect(reconcile_, &QPushButton::clicked, &controller_, &ReconcileController::import);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // The row number is all that is passed, so the combo box must keep the order of
    // statementChoices().
    connect(useStatement_, &QPushButton::clicked, this,
            [this] { controller_.chooseStatement(statements_->currentIndex()); });
    connect(&controller_, &ReconcileController::statementChoiceNeeded, this, [this, showChoice] {
        // The signal can come again for another file; without clearing, the old statements would
        // stay in front and shift the row numbers.
        statements_->clear();
        statements_->addItems(controller_.statementChoices());
        showChoice(true);
        // Return now confirms the statement; the findings handler below gives the default back to
        // Reconcile.
        useStatement_->setDefault(true);
        statements_->setFocus();
    });
    connect(&controller_, &ReconcileController::findingsChanged, this, [this, showChoice] {
        showChoice(false);
        reconcile_->setDefault(true);
        findings_->setPlainText(controller_.findingsText());
    });
}

void ReconcileSheet::showForAccount(Account* account) {
    fileField_->clear();
    reconcile_->setEnabled(!controller_.filename().isEmpty());
    controller_.showForAccount(account);
    // A null account is allowed for here and gets the general title.
    setWindowTitle(account ? QStringLiteral("Reconcile %1").arg(account->name())
                           : QStringLiteral("Reconcile Account"));
    Sheets::begin(this, parentWidget(), {});
}

// A cancelled dialog gives an empty path and returns early, so the file chosen before and the
// state of the buttons stay as they were.
void ReconcileSheet::chooseFile() {
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Open;
    request.title = QStringLiteral("Choose a Statement File");
    request.fileTypes = ReconcileController::fileTypes();
    const QString path = FileDialogs::run(request, this);
    if (path.isEmpty())
        return;
    // The controller gets the full path while the field shows only the last part:
    // /home/me/march.ofx reads as march.ofx.
    controller_.setFilename(path);
    fileField_->setText(QFileInfo(path).fileName());
    reconcile_->setEnabled(true);
    reconcile_->setFocus();
}
