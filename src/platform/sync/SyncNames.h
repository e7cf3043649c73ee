#pragma once

#include <QString>

#include <optional>

// Names in the shared folder. File-sync tools leave conflict copies ("000000000003 (1).chg",
// "000000000003.sync-conflict-...chg"), "~" files and partial downloads beside the real files; only names
// of exactly the expected form are ever read, everything else is ignored and left alone.
namespace SyncNames {
bool isDeviceId(const QString& text); // upper-case UUID, 36 characters, no braces
inline bool isIncarnation(const QString& text) {
    return isDeviceId(text);
}
QString newUuid();                   // in the form isDeviceId accepts
bool isCloudId(const QString& text); // 1 to 200 characters, no control characters
bool isStoreId(const QString& text); // letters, digits, "_" and "-", 1 to 64 characters

QString changeFileName(int64_t sequence);                          // "000000000042.chg"
std::optional<int64_t> sequenceOfChangeFile(const QString& name);  // only "^\d{12}\.chg$"
QString baselineFileName(const QString& device, int64_t sequence); // "<device>-000000000042.base"
struct BaselineName {
    QString device;
    int64_t sequence = 0;
};
std::optional<BaselineName> parseBaselineFileName(const QString& name);
inline constexpr int64_t maxSequence = 999'999'999'999;
} // namespace SyncNames
