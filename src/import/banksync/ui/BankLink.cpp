/*
 * Bank sync is tied into the shell by registering functions: a menu command, a settings pane, the
 * pull, and the hooks through which BankSyncAPI saves, reloads the source list and shows alerts.
 * The link flow runs from showLinkSheet() through the country sheet's return code to
 * showLinkWindow(). Each step looks the application and its window up again instead of holding on
 * to them, since either may be absent.
 */
#include "import/banksync/ui/BankLink.h"

#include "import/banksync/BankSyncAPI.h"
#include "import/banksync/ui/BankSyncSettings.h"
#include "import/banksync/ui/CountryPicker.h"
#include "import/banksync/ui/LinkWindowController.h"
#include "shell/AppController.h"
#include "shell/MainWindow.h"
#include "shell/MenuCommands.h"
#include "shell/ShellServices.h"
#include "shell/preferences/PreferencesWindow.h"
#include "shell/sidebar/SourceList.h"
#include "widgets/Alerts.h"
#include "widgets/Sheets.h"

#include <QPointer>

namespace {
// A QPointer turns null when its widget is destroyed, for instance together with the main window
// that is its parent, so the next run does not touch a dead sheet.
QPointer<CountryPicker>& lastCountryPicker() {
    static QPointer<CountryPicker> picker;
    return picker;
}
QPointer<LinkWindowController>& lastLinkWindow() {
    static QPointer<LinkWindowController> window;
    return window;
}
} // namespace

void BankLink::install() {
    MenuCommands::registerPerformer(QStringLiteral("showLinkSheet"), {&BankLink::showLinkSheet, {}});
    // Only a factory is registered here. The pane's constructor needs the shared AppController and
    // its context, so it must not run before they exist.
    PreferencesWindow::registerPane(PreferencesWindow::kBankSyncPane,
                                    [] { return std::make_unique<BankSyncSettings>(); });
    ShellServices::shared().fetchFromBank = &BankSyncAPI::fetchFromBank;
    BankSyncAPI::setHooks({[] {
                               if (AppController* app = AppController::shared())
                                   app->save();
                           },
                           [] {
                               AppController* app = AppController::shared();
                               if (app && app->window())
                                   app->window()->sourceList()->reloadData();
                           },
                           [](const QString& message, const QString& informativeText) {
                               // Without an application the alert is still shown, only with no
                               // parent window.
                               AppController* app = AppController::shared();
                               AlertRequest alert;
                               alert.messageText = message;
                               alert.informativeText = informativeText;
                               Alerts::run(alert, app ? app->window() : nullptr);
                           }});
}

void BankLink::showLinkSheet() {
    AppController* app = AppController::shared();
    if (!app || !app->window())
        return;
    // Said before the country is asked: no answer to that question could make the link work.
    if (BankSyncAPI::plaidLinkHost().isEmpty()) {
        Alerts::run({QStringLiteral("Your bank cannot be linked."),
                     QStringLiteral("Bank sync is not set up in this installation."),
                     {},
                     0,
                     false},
                    app->window());
        return;
    }
    // deleteLater() keeps the old sheet alive until control is back in the event loop, so any of
    // its code still running can finish.
    if (lastCountryPicker())
        lastCountryPicker()->deleteLater();
    lastCountryPicker() = new CountryPicker(app->window());
    Sheets::begin(lastCountryPicker(), app->window(), [](int returnCode) {
        AppController::mixpanelTrack(QStringLiteral("BS: Choose Country"));
        // The sheet's return code doubles as the country's tag. A code that maps to no country
        // gives an empty text, and the flow ends there.
        const QString country = CountryPicker::countryCodeForTag(returnCode);
        if (!country.isEmpty())
            showLinkWindow(country);
    });
}

void BankLink::showLinkWindow(const QString& countryCode) {
    AppController* app = AppController::shared();
    // Tested again, because the window may have gone while the country sheet was open.
    if (!app || !app->window())
        return;
    AppController::mixpanelTrack(QStringLiteral("BS: Show Link Window"));
    if (lastLinkWindow())
        lastLinkWindow()->deleteLater();
    lastLinkWindow() = new LinkWindowController(app->window());
    Sheets::begin(lastLinkWindow(), app->window(), {});
    lastLinkWindow()->initializeViewWithCountryCode(countryCode);
}

// Null before the first run of the flow and after the sheet has been destroyed.
CountryPicker* BankLink::countryPicker() {
    return lastCountryPicker();
}

LinkWindowController* BankLink::linkWindowController() {
    return lastLinkWindow();
}
