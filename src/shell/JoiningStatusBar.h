#pragma once

#include "platform/foundation/NotificationCenter.h"

#include <QStatusBar>

class CoreDataController;
class QLabel;
class QProgressBar;

// The main window's line at its foot while this computer's first sync with a shared folder has not
// finished (sync is on and no merge has succeeded since it was turned on): until then the store holds
// only part of the other computers' data, so balances are wrong, and the window says so. A join that a
// kill or a crash cut short goes on at the next merge, and the line stays until one succeeds. While a
// merge runs it shows its progress. Hidden otherwise.
class JoiningStatusBar : public QStatusBar {
    Q_OBJECT
public:
    static inline const QString kText = QStringLiteral(
        "Still joining the shared folder. Until it finishes, some transactions are missing and balances "
        "are incomplete.");

    // Sync is on and has never merged in full since it was turned on.
    static bool joinIsIncomplete(const CoreDataController& controller);

    explicit JoiningStatusBar(CoreDataController& controller, QWidget* parent = nullptr);
    ~JoiningStatusBar() override;

    QLabel* label() const { return label_; }
    QProgressBar* progressBar() const { return progress_; }

private:
    void refresh();

    CoreDataController& controller_;
    QLabel* label_ = nullptr;
    QProgressBar* progress_ = nullptr;
    NotificationCenter::Token statusToken_ = 0;
    NotificationCenter::Token progressToken_ = 0;
};
