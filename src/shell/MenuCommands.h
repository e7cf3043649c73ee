#pragma once

#include "shell/CommandResponder.h"

#include <QHash>
#include <QString>

#include <functional>

class AppController;
class Transaction;

// The application's own link of the command chain: the menu commands that act on the sidebar's selection
// or on the screen shown, with their confirmations and when each is enabled.
//
// Commands that open a sheet or screen built elsewhere (the new-account and transfer sheets, imports,
// exports, printing, the bank link, the projection, the account screen's own commands) are served by a
// performer that their owner registers; until one is, the command stays in its menu, disabled. A screen's
// own commands ("newTransaction" among them) are the screen's, in the chain before this link.
class MenuCommands : public CommandResponder {
public:
    struct Performer {
        std::function<void()> perform;
        // For a toggle: whether it is on (the running-balance column shown).
        std::function<bool()> isOn;
    };
    static void registerPerformer(const QString& command, Performer performer);
    static void unregisterPerformer(const QString& command);
    static bool hasPerformer(const QString& command);

    explicit MenuCommands(AppController& app);

    bool validateCommand(const QString& command, CommandState& state) override;
    void performCommand(const QString& command) override;

    // The confirmation alerts and their helpers, for the commands here and for others.
    static bool alert(const QString& message, const QString& detail, const QString& action);
    static void alert(const QString& message, const QString& detail);

    void deleteAccount();
    void deleteBudget();
    void resetDucatel();
    // Reloads the sidebar, selects All Accounts, saves and shows its screen.
    void afterDelete();
    // A new monthly scheduled item from the transaction, starting at its first occurrence not yet due;
    // saved, selected in the Scheduled screen and opened in its editor.
    static void cloneScheduledFrom(Transaction* transaction);

    // Whether the first-run window is shown (only help stays enabled then).
    bool firstRunWindowIsVisible() const;
    static void setFirstRunWindowQueryForTesting(std::function<bool()> query);

private:
    bool enabledNow(const QString& command, CommandState& state) const;

    AppController& app_;
};
