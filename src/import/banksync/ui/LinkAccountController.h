#pragma once

#include "import/banksync/AccountHash.h"

#include <QDialog>

class NewOrExisting;

// The sheet of the settings that links one bank account to a new or an existing local account. Any
// choice, or "Cancel", ends it.
class LinkAccountController : public QDialog {
    Q_OBJECT
public:
    explicit LinkAccountController(const AccountHash& plaidAccountHash, QWidget* parent = nullptr);

    const AccountHash& plaidAccountHash() const { return plaidAccountHash_; }

private:
    AccountHash plaidAccountHash_;
    NewOrExisting* aNewOrExistingController_;
};
