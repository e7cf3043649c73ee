#pragma once

// The menu's Print and Export as CSV while the breakdown shows: its print sheet, and the CSV of its
// categories (or of the category's transactions its pane lists).
namespace BreakdownCommands {
// Registers the two performers with the menu commands; the executable and the tests call it before start-up.
void install();
} // namespace BreakdownCommands
