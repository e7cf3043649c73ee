#pragma once

// The shell's Print command on the account screen: the print sheet of the list shown (one account's, All
// Accounts', or the search results in the simple layout), from which the accounts summary is printed too.
namespace TransactionPrinting {
// Registers the command's performer with the menu commands; the executable and the tests call it before
// start-up.
void install();
// What the command does now; nothing unless the account screen is shown.
void printActiveView();
} // namespace TransactionPrinting
