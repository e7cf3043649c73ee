#pragma once

#include "import/banksync/AccountHash.h"

#include <QDialog>
#include <QList>
#include <QPointer>

class AccountsFoundModel;
class FinishLink;
class NewOrExisting;
class QLabel;
class QTableView;
class QVBoxLayout;

// The accounts-found sheet: it lists the accounts of the bank just connected, then walks them one by one
// through NewOrExisting in the server's order, and ends with the done view. The sheet swaps its content
// and takes the size of the view it shows. However it ends, the accounts being linked are forgotten.
class FinishLinkController : public QDialog {
    Q_OBJECT
public:
    explicit FinishLinkController(QWidget* parent = nullptr);

    void setupWithAccounts(const QList<AccountHash>& accounts, const QString& countryCode);
    void showView(QWidget* view);
    void continueToNextAccount();

    const QList<AccountHash>& accountsFound() const { return accountsFound_; }
    const QList<AccountHash>& accountsToAdd() const { return accountsToAdd_; }
    QWidget* currentView() const { return current_; }
    QLabel* header() const { return header_; }
    QTableView* tableView() const { return tableView_; }
    FinishLink* finishLink() const;
    AccountsFoundModel* model() const { return model_; }

private:
    QList<AccountHash> accountsFound_;
    QList<AccountHash> accountsToAdd_;
    QString countryCode_;
    AccountsFoundModel* model_;
    QWidget* accountsFoundView_;
    QLabel* header_;
    QTableView* tableView_;
    QVBoxLayout* layout_;
    QPointer<QWidget> current_;
    QPointer<NewOrExisting> aNewOrExistingController_;
    QPointer<FinishLink> finishLink_;
};
