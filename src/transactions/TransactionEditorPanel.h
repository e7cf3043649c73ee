#pragma once

class Transaction;

// The inline editor as its list sees it. The panel keeps what the user types in its own fields; nothing
// reaches the transaction before writeFieldsToTransaction().
class TransactionEditorPanel {
public:
    virtual ~TransactionEditorPanel() = default;
    virtual void setTransaction(Transaction* transaction) = 0;
    virtual Transaction* transaction() const = 0;
    // Fills the fields from the transaction; `isAdd` when the add command has just made it.
    virtual void setup(bool isAdd) = 0;
    // Whether this opening edits a transaction the add command made.
    virtual bool isAdd() const = 0;
    virtual void writeFieldsToTransaction() = 0;
    virtual void showPanel() = 0;
    virtual void hidePanel() = 0;
};
