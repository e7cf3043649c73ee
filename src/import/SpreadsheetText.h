#pragma once

#include <QString>

// A text written into a CSV file for a spreadsheet is never taken for a formula: one that begins with
// "=", "+", "-", "@", a tab or a carriage return gets a leading apostrophe, which spreadsheets read as
// "text follows" and do not show. Only texts from people and banks go through here; amounts and dates are
// written as plain values.
namespace SpreadsheetText {
bool looksLikeFormula(const QString& text);
// The text with the apostrophe in front when it looks like a formula, else unchanged.
QString defused(const QString& text);
} // namespace SpreadsheetText
