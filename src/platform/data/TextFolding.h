#pragma once

#include <QString>

// Text compared ignoring letter case and diacritic marks: "Café", "CAFE" and "cafe" fold to one text.
// The same folding runs in SQL (the function dl_fold) and here, so names compare alike in both.
namespace TextFolding {
QString fold(const QString& text);
bool equalIgnoringCaseAndDiacritics(const QString& left, const QString& right);
} // namespace TextFolding
