#pragma once

#include <QString>

class CountryPicker;
class LinkWindowController;

// Where bank sync meets the application: the "Link a Bank" command (menu and toolbar) with the country
// sheet and the link window, the Direct Connect settings pane, and the pull of bank transactions that
// follows each activation of the application. The last country sheet and link window are kept until the
// next run of the flow replaces them.
class BankLink {
public:
    // Registers the command, the pane and the pull; once, before start-up.
    static void install();

    static void showLinkSheet();
    static void showLinkWindow(const QString& countryCode);

    static CountryPicker* countryPicker();
    static LinkWindowController* linkWindowController();
};
