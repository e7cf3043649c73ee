#pragma once

#include "shell/preferences/PreferencePane.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QActionGroup;
class QToolBar;

// The preferences window: a row of pane buttons over the pane shown. The panes are one list in a fixed
// order (Categories, Bank Sync, Currencies, iCloud, Security, Advanced); each pane's own work registers
// its maker, and a pane without a maker is left out. The panes are made the first time the window opens; at
// every later opening the Categories pane reloads, since categories may have changed meanwhile.
class PreferencesWindow : public QDialog {
    Q_OBJECT
public:
    static inline const QString kCategoriesPane = QStringLiteral("CategoriesPane");
    static inline const QString kBankSyncPane = QStringLiteral("BankSyncPane");
    static inline const QString kCurrenciesPane = QStringLiteral("CurrenciesPane");
    static inline const QString kICloudPane = QStringLiteral("iCloudPane");
    static inline const QString kSecurityPane = QStringLiteral("SecurityPane");
    static inline const QString kAdvancedPane = QStringLiteral("AdvancedPane");
    static const QStringList& paneOrder();

    using PaneMaker = std::function<std::unique_ptr<PreferencePane>()>;
    static void registerPane(const QString& identifier, PaneMaker maker);
    static void unregisterPane(const QString& identifier);
    static bool hasPane(const QString& identifier);
    static bool hasPanes();

    // The one window, made on first use over the parent (the main window).
    static PreferencesWindow& shared(QWidget* parent);
    // Tests: the window goes (it is made again on next use).
    static void resetShared();

    ~PreferencesWindow() override;

    // Shows the window on the pane of the identifier, or on the pane shown last.
    void showPreferences(const QString& identifier = QString());
    PreferencePane* pane(const QString& identifier) const;
    // The window takes the size the shown pane asks for (a pane whose content grows or shrinks asks).
    void fitToCurrentPane();

private:
    explicit PreferencesWindow(QWidget* parent);
    void installPanes();
    void switchTo(int index);

    QToolBar* buttons_;
    QWidget* panesArea_;
    QActionGroup* group_;
    std::vector<std::unique_ptr<PreferencePane>> panes_;
    bool installed_ = false;
    int currentIndex_ = -1;
};
