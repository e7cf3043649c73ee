#pragma once

#include "transactions/sheets/NewAccountController.h"
#include "transactions/sheets/SheetFrame.h"

#include <functional>

class AccountFields;
class AppController;

// The new-account sheet: name, type, currency and starting balance. Create makes the account after every
// other in the sidebar, saves, and selects it in the sidebar; Cancel changes nothing. Made once and kept;
// every opening starts empty.
class NewAccountSheet : public SheetFrame {
    Q_OBJECT
public:
    explicit NewAccountSheet(AppController& app, QWidget* parent = nullptr);

    // Resets and shows the sheet on the window; `onBeforeCreatingAccount`, when given, runs just before the
    // account is made.
    void newAccountOnWindow(QWidget* window, std::function<void()> onBeforeCreatingAccount = {});

private:
    void sheetEnded(int returnCode);

    AppController& app_;
    NewAccountController controller_;
    AccountFields* fields_;
    std::function<void()> beforeCreating_;
};
