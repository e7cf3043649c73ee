#pragma once

#include "platform/foundation/NotificationCenter.h"
#include "shell/preferences/PreferencePane.h"

#include <QObject>
#include <QPointer>
#include <QString>

class CloudDataSection;
class CoreDataController;
class QLabel;
class QProgressBar;
class QPushButton;
class QTextBrowser;
class QToolButton;
class QWidget;

// The "iCloud" page of the preferences window: sync through the shared folder the person chooses. It shows
// whether sync is on, when the last merge succeeded or why the last one failed, the progress of a running
// merge and, in its advanced section, whether the folder holds this database's copy; it turns sync on and
// off and removes the copy after a confirmation. All the work is the store controller's sync driver's.
//
// On this desktop the pane also chooses the shared folder (the path is shown); turning sync on with none
// chosen asks for one first. The folder is kept while sync is on and can be changed only while it is off.
//
// While the pane is on screen its advanced section (CloudDataSection) asks the folder once a second.
class iCloudController : public QObject, public PreferencePane {
    Q_OBJECT
public:
    // The pane's texts; they name the services as the product does everywhere.
    static inline const QString kStatusOn = QStringLiteral("iCloud is On");
    static inline const QString kStatusOff = QStringLiteral("iCloud is Off");
    static inline const QString kTurnOff = QStringLiteral("Turn iCloud Off");
    static inline const QString kTurnOn = QStringLiteral("Turn iCloud On");
    static inline const QString kFirstMerge =
        QStringLiteral("Syncing data with iCloud. Please wait, this may take a few minutes the first time.");
    static inline const QString kSwitchingOn = QStringLiteral(
        "Syncing data with iCloud. Please wait, this may take several minutes the first time.");
    static inline const QString kSyncing = QStringLiteral("Syncing...");
    static inline const QString kJoinUnfinished = QStringLiteral(
        "The first sync has not finished yet: some data from the shared folder is still missing. It goes on "
        "at the next sync.");
    static inline const QString kLastSynced = QStringLiteral("Last Synced: %1");
    static inline const QString kContactSupport = QStringLiteral("Contact Support");
    static inline const QString kTakeToGo = QStringLiteral("Take Tovalinder to go. ");
    static inline const QString kPhoneEdition = QStringLiteral("Tovalinder for phones");
    static inline const QString kOnAppStore = QStringLiteral(" is available in your phone's app store.");
    static inline const QString kOffText =
        QStringLiteral("iCloud lets you keep your data synchronized across your computers and phones.");
    static inline const QString kDataOnCloud = QStringLiteral("There is data on iCloud");
    static inline const QString kNoDataOnCloud = QStringLiteral("There is no data on iCloud");
    static inline const QString kCannotConnect = QStringLiteral("Could not connect to iCloud");
    static inline const QString kNoFolder = QStringLiteral("No shared folder chosen");
    static constexpr int kAdvancedHeight = 70;
    static inline const QString kLinkColor = QStringLiteral("#4A90E2");

    iCloudController();
    ~iCloudController() override;

    QString title() const override;
    QString identifier() const override;
    QIcon image() const override;
    QWidget* view() override;

    void viewWillAppear();
    void viewWillDisappear();
    void turniCloudOn();
    void turniCloudOff();
    void deleteiCloudData();
    void advancedDisclosureAction();
    // Asks for the shared folder; false when the person cancelled.
    bool chooseSharedFolder();
    void setUIState();
    void setAdvancedUIState();
    void startRefreshTimer();
    void stopRefreshTimer();

    QLabel* iCloudStatusLabel() const { return iCloudStatusLabel_; }
    QPushButton* actionButton() const { return actionButton_; }
    QTextBrowser* mainTextView() const { return mainTextView_; }
    QProgressBar* progressView() const { return progressView_; }
    QToolButton* advancedDisclosureButton() const { return advancedDisclosureButton_; }
    QWidget* advancedTogglePane() const { return advancedTogglePane_; }
    QPushButton* resetDataButton() const;
    QLabel* resetDataLabel() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildView();
    void setUIStateAfterTurniCloudOn();
    void deleech();
    void showUserError(const QString& message, const QString& informativeText);
    void syncProgressMade(double fraction);
    void showSharedFolder();
    void fitWindow();
    // The main text from rich-text parts: plain texts are escaped, links carry their address.
    void setMainText(const QString& html);
    static QString link(const QString& text, const QUrl& target);
    CoreDataController& coreDataController() const;

    QPointer<QWidget> view_;
    QLabel* iCloudStatusLabel_ = nullptr;
    QPushButton* actionButton_ = nullptr;
    QLabel* folderPathLabel_ = nullptr;
    QPushButton* chooseFolderButton_ = nullptr;
    QTextBrowser* mainTextView_ = nullptr;
    QProgressBar* progressView_ = nullptr;
    QToolButton* advancedDisclosureButton_ = nullptr;
    QWidget* advancedTogglePane_ = nullptr;
    CloudDataSection* cloudData_ = nullptr;
    bool actionIsTurnOff_ = false;
    bool advancedOpen_ = false;
    NotificationCenter::Token statusToken_ = 0;
    NotificationCenter::Token progressToken_ = 0;
};
