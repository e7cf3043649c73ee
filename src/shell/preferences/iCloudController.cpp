/*
 * Shows whether sync is on, lets the person choose the shared folder and switches sync on and off
 * through CoreDataController. Status notifications, the view's show event and the end of a switch
 * lead to setUIState, which sets the label, button and text from the controller's present state. A
 * switch ends in a callback that can come after the pane is gone, so the callbacks hold a QPointer
 * and check it first. The action button is disabled while a switch runs, and showSharedFolder
 * relies on that. The advanced section is left to CloudDataSection.
 */
#include "shell/preferences/iCloudController.h"

#include "platform/foundation/UserDefaults.h"
#include "shell/AppController.h"
#include "shell/JoiningStatusBar.h"
#include "shell/SharedFolderChooser.h"
#include "shell/WebAddresses.h"
#include "shell/preferences/CloudDataSection.h"
#include "shell/preferences/PreferencesWindow.h"
#include "store/CoreDataController.h"
#include "widgets/Alerts.h"
#include "widgets/NamedImages.h"
#include "widgets/Workspace.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The bar counts in whole numbers, so a fraction from 0 to 1 is scaled to this range: 0.25 becomes
// 250.
constexpr int kProgressSteps = 1000;
// In pixels; a longer path is shortened in the middle.
constexpr int kFolderPathWidth = 300;

// For text that goes into the HTML of the main text, such as failure descriptions, where < or &
// would otherwise be read as markup.
QString escaped(const QString& text) {
    return text.toHtmlEscaped();
}

// Read from the defaults at each call and not kept, so the pane shows the present choice. Empty
// means that no folder is chosen.
QString configuredFolder() {
    return UserDefaults::standard().stringForKey(CoreDataController::kSyncFolderKey);
}

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

iCloudController::iCloudController() {
    // The observers are in place before the view exists, so the methods they call return early
    // while view_ is null.
    NotificationCenter& center = NotificationCenter::defaultCenter();
    statusToken_ = center.addObserver(CoreDataController::kSyncStatusChangedNotification,
                                      [this](const NotificationCenter::Notification&) { setUIState(); });
    progressToken_ = center.addObserver(
        CoreDataController::kSyncProgressNotification, [this](const NotificationCenter::Notification& note) {
            syncProgressMade(note.userInfo.value(CoreDataController::kSyncProgressFractionKey).toDouble());
        });
}

iCloudController::~iCloudController() {
    // The observers hold a bare `this`, so they have to go before the object does.
    NotificationCenter::defaultCenter().removeObserver(statusToken_);
    NotificationCenter::defaultCenter().removeObserver(progressToken_);
    delete view_.data();
}

QString iCloudController::title() const {
    return QCoreApplication::translate("PreferencePanes", "iCloud");
}

QString iCloudController::identifier() const {
    return QStringLiteral("iCloudPane");
}

QIcon iCloudController::image() const {
    return NamedImages::templateIcon(QStringLiteral("iconIcloudPreferences"));
}

CoreDataController& iCloudController::coreDataController() const {
    return AppController::shared()->coreDataController();
}

QWidget* iCloudController::view() {
    if (!view_)
        buildView();
    return view_;
}

void iCloudController::buildView() {
    view_ = new QWidget;
    view_->setObjectName(QStringLiteral("iCloudPane"));
    view_->setMinimumWidth(500);

    iCloudStatusLabel_ = plainLabel(kStatusOff, view_);
    QFont bold = iCloudStatusLabel_->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    iCloudStatusLabel_->setFont(bold);
    actionButton_ = new QPushButton(kTurnOn, view_);
    // One button serves both directions. setUIState sets actionIsTurnOff_ together with the
    // button's text, so a click does what the button says.
    connect(actionButton_, &QPushButton::clicked, this, [this] {
        if (actionIsTurnOff_)
            turniCloudOff();
        else
            turniCloudOn();
    });
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(iCloudStatusLabel_, 1);
    statusRow->addWidget(actionButton_);

    folderPathLabel_ = plainLabel(QString(), view_);
    folderPathLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    folderPathLabel_->setObjectName(QStringLiteral("folderPathLabel"));
    chooseFolderButton_ = new QPushButton(QStringLiteral("Choose…"), view_);
    chooseFolderButton_->setObjectName(QStringLiteral("chooseFolderButton"));
    connect(chooseFolderButton_, &QPushButton::clicked, this, [this] { chooseSharedFolder(); });
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(plainLabel(QStringLiteral("Shared folder:"), view_));
    folderRow->addWidget(folderPathLabel_, 1);
    folderRow->addWidget(chooseFolderButton_);

    mainTextView_ = new QTextBrowser(view_);
    mainTextView_->setObjectName(QStringLiteral("iCloudMainText"));
    // Links are ours to open; the view follows none and loads nothing.
    mainTextView_->setOpenLinks(false);
    mainTextView_->setOpenExternalLinks(false);
    mainTextView_->setSearchPaths({});
    mainTextView_->setFrameShape(QFrame::NoFrame);
    mainTextView_->viewport()->setAutoFillBackground(false);
    mainTextView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mainTextView_->setFocusPolicy(Qt::TabFocus);
    // Six lines whatever the text, so that a change of state does not change the height of the
    // pane.
    mainTextView_->setFixedHeight(mainTextView_->fontMetrics().lineSpacing() * 6);
    // A default style sheet applies only to HTML set after it, so it has to come before the first
    // setMainText.
    mainTextView_->document()->setDefaultStyleSheet(
        QStringLiteral("a { color: %1; text-decoration: none; }").arg(kLinkColor));
    connect(mainTextView_, &QTextBrowser::anchorClicked, this, [](const QUrl& url) {
        // Web and mail links are opened outside the application; a link of another scheme, such as
        // file, is ignored.
        const QString scheme = url.scheme().toLower();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
            scheme == QLatin1String("mailto"))
            Workspace::openURL(url);
    });

    progressView_ = new QProgressBar(view_);
    progressView_->setRange(0, kProgressSteps);
    progressView_->setTextVisible(false);
    QSizePolicy keepRoom = progressView_->sizePolicy();
    // The bar keeps its room while hidden, so the text below does not jump when a sync starts or
    // ends.
    keepRoom.setRetainSizeWhenHidden(true);
    progressView_->setSizePolicy(keepRoom);
    progressView_->hide();

    advancedDisclosureButton_ = new QToolButton(view_);
    advancedDisclosureButton_->setText(QStringLiteral("Advanced"));
    advancedDisclosureButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    advancedDisclosureButton_->setArrowType(Qt::RightArrow);
    advancedDisclosureButton_->setAutoRaise(true);
    connect(advancedDisclosureButton_, &QToolButton::clicked, this, [this] {
        // The button itself is not checkable; the open state lives in advancedOpen_ and has to be
        // flipped before the action, which reads it.
        advancedOpen_ = !advancedOpen_;
        advancedDisclosureAction();
    });

    auto* layout = new QVBoxLayout(view_);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(10);
    layout->addLayout(statusRow);
    layout->addLayout(folderRow);
    layout->addWidget(progressView_);
    layout->addWidget(mainTextView_);
    layout->addWidget(advancedDisclosureButton_, 0, Qt::AlignLeft);

    // The section and the spacing before it make exactly the height it adds to the pane.
    advancedTogglePane_ = new QWidget(view_);
    // With the spacing of 10 set above, the section is kAdvancedHeight - 10 high. While hidden it
    // takes up neither height nor spacing.
    advancedTogglePane_->setFixedHeight(kAdvancedHeight - layout->spacing());
    cloudData_ = new CloudDataSection(advancedTogglePane_);
    auto* advancedLayout = new QVBoxLayout(advancedTogglePane_);
    advancedLayout->setContentsMargins(18, 0, 0, 0);
    advancedLayout->addWidget(cloudData_);
    layout->addWidget(advancedTogglePane_);
    advancedTogglePane_->hide();

    // The filter and the first update come after the widgets they use.
    view_->installEventFilter(this);
    setUIState();
}

// The window shows one pane and hides the rest, so these events also tell when another pane is
// chosen, and the refresh timer runs only while this one is on screen.
bool iCloudController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_) {
        if (event->type() == QEvent::Show)
            viewWillAppear();
        else if (event->type() == QEvent::Hide)
            viewWillDisappear();
    }
    return QObject::eventFilter(watched, event);
}

// setUIState does not touch the advanced section, which is therefore refreshed by its own call.
void iCloudController::viewWillAppear() {
    setUIState();
    setAdvancedUIState();
    startRefreshTimer();
}

void iCloudController::viewWillDisappear() {
    stopRefreshTimer();
}

// ---- The main state

QString iCloudController::link(const QString& text, const QUrl& target) {
    // Without a target the text stands alone, as plain escaped text.
    if (target.isEmpty())
        return escaped(text);
    // Both values are filled in by one arg call. An encoded address can hold sequences such as
    // %20, which a second, chained call would take for place markers. Escaping turns an & in the
    // address into &amp;, which the HTML reader turns back.
    return QStringLiteral("<a href=\"%1\">%2</a>")
        .arg(escaped(QString::fromUtf8(target.toEncoded())), escaped(text));
}

// Takes finished HTML, so plain text has to be escaped by the caller.
void iCloudController::setMainText(const QString& html) {
    mainTextView_->setHtml(QStringLiteral("<div align=\"left\">%1</div>").arg(html));
}

void iCloudController::setUIState() {
    if (!view_)
        return;
    CoreDataController& controller = coreDataController();
    const QString phoneAdvert = link(kPhoneEdition, WebAddresses::phoneEditionPage()) + escaped(kOnAppStore);
    QString html;
    if (controller.iCloudIsOn()) {
        iCloudStatusLabel_->setText(kStatusOn);
        actionButton_->setText(kTurnOff);
        actionIsTurnOff_ = true;
        QString headline;
        // True only during the first sync, when the waiting text stands alone, without headline,
        // failure or advert.
        bool waitingOnly = false;
        if (controller.isSyncing()) {
            // The value is left alone here; syncProgressMade moves it, and a status change in the
            // middle of a sync does not set it back.
            progressView_->show();
            if (!controller.lastSuccessfulSyncTime()) {
                html = escaped(kFirstMerge);
                waitingOnly = true;
            } else {
                // The headline stays plain text in all three cases and is escaped once, where the
                // HTML is put together below.
                headline = kSyncing;
            }
        } else if (JoiningStatusBar::joinIsIncomplete(controller)) {
            // A first sync cut short (the application was stopped during it) goes on at the next merge.
            progressView_->setValue(0);
            progressView_->show();
            headline = kJoinUnfinished;
        } else {
            progressView_->hide();
            headline = kLastSynced.arg(controller.lastSyncedUserMessage());
        }
        if (!waitingOnly) {
            html = escaped(headline) + QStringLiteral("<br><br>");
            // A failure takes the place of the advert and brings the support link with it.
            const QString failure = controller.lastSyncFailureDescription();
            if (!failure.isEmpty())
                html += escaped(failure) + QStringLiteral("<br><br>") +
                        link(kContactSupport, WebAddresses::supportMail());
            else
                html += escaped(kTakeToGo) + phoneAdvert;
        }
    } else {
        iCloudStatusLabel_->setText(kStatusOff);
        actionButton_->setText(kTurnOn);
        actionIsTurnOff_ = false;
        html = escaped(kOffText) + QStringLiteral("<br><br>") + phoneAdvert;
    }
    setMainText(html);
    showSharedFolder();
}

// The folder can be chosen only while sync is off and no switch is running. While sync is being
// turned on the controller may still report it as off, so a status notification would enable the
// button too early if the action button's state were not asked as well. For this reason the action
// button has to be enabled before the last setUIState of a switch.
void iCloudController::showSharedFolder() {
    const QString folder = configuredFolder();
    // A long path keeps its start and its end; the whole of it is in the tooltip.
    folderPathLabel_->setText(folder.isEmpty()
                                  ? kNoFolder
                                  : folderPathLabel_->fontMetrics().elidedText(
                                        QDir::toNativeSeparators(folder), Qt::ElideMiddle, kFolderPathWidth));
    folderPathLabel_->setToolTip(folder);
    // The folder of a sync that is on stays as it is: the copy there is the one this database merges with.
    chooseFolderButton_->setEnabled(!coreDataController().iCloudIsOn() && actionButton_->isEnabled());
}

// The result tells turniCloudOn whether to go on. On false the pane is left as it was.
bool iCloudController::chooseSharedFolder() {
    if (!SharedFolderChooser::choose(configuredFolder(), view_))
        return false;
    showSharedFolder();
    setAdvancedUIState();
    return true;
}

// ---- On and off

void iCloudController::showUserError(const QString& message, const QString& informativeText) {
    Alerts::run({message, informativeText, {}, 0, false}, view_);
    // Comes after the alert, so that the pane shows the state as it is once the alert is closed.
    setUIState();
}

void iCloudController::turniCloudOn() {
    // The demo stops here, before a folder is asked for or anything is changed.
    if (AppController::isDemo()) {
        CloudDataSection::showDemoNotice(view_);
        return;
    }
    // The chooser opens only when no folder is set; giving up there gives up the switch as well.
    if (configuredFolder().isEmpty() && !chooseSharedFolder())
        return;
    const int answer = Alerts::run(
        {QStringLiteral("Turning on iCloud"),
         QStringLiteral(
             "The data on this computer will be merged with data on iCloud, are you sure you want to "
             "continue?"),
         {kTurnOn, Alerts::kCancel},
         0,
         false},
        view_);
    // The answer is the position in the button list: 0 is kTurnOn, and anything else leaves sync
    // off.
    if (answer != 0)
        return;
    CoreDataController& controller = coreDataController();
    // Asked again because the state may have changed while the question was open.
    if (controller.iCloudIsOn())
        return;
    actionButton_->setEnabled(false);
    chooseFolderButton_->setEnabled(false);
    setMainText(escaped(kSwitchingOn));
    // The bar starts at 100 of 1000, so that it shows something before the first progress arrives.
    progressView_->setValue(kProgressSteps / 10);
    progressView_->show();
    QPointer<iCloudController> self(this);
    controller.turnOniCloudWithCompletion([self](std::optional<Error> error) {
        if (!self)
            return;
        // There is no return after the error: the call below has to run in both cases, or the
        // button would stay disabled and the bar visible.
        if (error)
            self->showUserError(QStringLiteral("Could not turn on iCloud."),
                                QStringLiteral("Make sure you are connected to the internet and the shared "
                                               "folder is chosen in Preferences."));
        self->setUIStateAfterTurniCloudOn();
    });
}

void iCloudController::setUIStateAfterTurniCloudOn() {
    if (!view_)
        return;
    // Enabled before setUIState, so that showSharedFolder sees the switch as finished.
    actionButton_->setEnabled(true);
    // Hidden first; setUIState shows the bar again if a sync is already running or the join is
    // incomplete.
    progressView_->hide();
    // A pane that went off screen meanwhile asks nothing until it is shown again.
    if (view_->isVisible())
        startRefreshTimer();
    setUIState();
}

void iCloudController::turniCloudOff() {
    const int answer = Alerts::run(
        {QStringLiteral("Turning off iCloud"),
         QStringLiteral("Changes you make on this computer will no longer appear on other devices."),
         {kTurnOff, Alerts::kCancel},
         0,
         false},
        view_);
    if (answer != 0)
        return;
    CoreDataController& controller = coreDataController();
    // Sync may have been turned off while the question was open; there is then nothing left to do.
    if (!controller.iCloudIsOn())
        return;
    // A running merge has to be cancelled before the store is detached; without one the detaching
    // starts at once.
    if (!controller.isSyncing()) {
        deleech();
        return;
    }
    actionButton_->setEnabled(false);
    QPointer<iCloudController> self(this);
    AppController::shared()->ensemble().cancelMerge([self](std::optional<Error> error) {
        if (!self)
            return;
        if (error) {
            // The merge could not be cancelled, so deleech is not reached and sync stays on. The
            // button is enabled again for another try.
            self->actionButton_->setEnabled(true);
            self->showUserError(QStringLiteral("Could not turn off iCloud."),
                                QStringLiteral("Please try again later"));
            qInfo().noquote()
                << QStringLiteral("Could not cancel merge: %1").arg(error->localizedDescription);
            return;
        }
        qInfo().noquote() << "Canceled merge";
        // Enabled only for a moment, as deleech disables it again for its own wait.
        self->actionButton_->setEnabled(true);
        self->deleech();
    });
}

void iCloudController::deleech() {
    // One switch at a time: the button waits for the store to be detached.
    actionButton_->setEnabled(false);
    QPointer<iCloudController> self(this);
    coreDataController().turnOffiCloudWithCompletion([self](std::optional<Error> error) {
        if (!self)
            return;
        // Enabled before the error is shown and before setUIState, since both lead to
        // showSharedFolder, which reads the button's state.
        self->actionButton_->setEnabled(true);
        if (error) {
            self->showUserError(QStringLiteral("Could not turn off iCloud."),
                                QStringLiteral("Please try again later"));
            qInfo().noquote()
                << QStringLiteral("Could not turn off iCloud: %1").arg(error->localizedDescription);
        }
        // Runs after success and failure alike, so the label and button follow what the controller
        // reports and not what was asked for.
        self->setUIState();
    });
}

// ---- Progress

void iCloudController::syncProgressMade(double fraction) {
    // Progress that arrives when no sync is running is dropped, so a late notification does not
    // move a bar that setUIState has reset.
    if (!view_ || !coreDataController().isSyncing())
        return;
    // The fraction is held between 0 and 1 before scaling: 0.5 gives 500, 1.2 gives 1000 and -0.1
    // gives 0. A notification without the fraction counts as 0.
    progressView_->setValue(int(qBound(0.0, fraction, 1.0) * kProgressSteps));
}

// ---- The advanced section

void iCloudController::setAdvancedUIState() {
    // The section is made in buildView; the check here and in the methods below covers a call that
    // comes before that.
    if (cloudData_)
        cloudData_->setUIState();
}

void iCloudController::startRefreshTimer() {
    if (cloudData_)
        cloudData_->startRefreshTimer();
}

void iCloudController::stopRefreshTimer() {
    if (cloudData_)
        cloudData_->stopRefreshTimer();
}

void iCloudController::deleteiCloudData() {
    if (cloudData_)
        cloudData_->deleteiCloudData();
}

// Null until the view has been built, as is the label below.
QPushButton* iCloudController::resetDataButton() const {
    return cloudData_ ? cloudData_->resetDataButton() : nullptr;
}

QLabel* iCloudController::resetDataLabel() const {
    return cloudData_ ? cloudData_->label() : nullptr;
}

void iCloudController::advancedDisclosureAction() {
    advancedDisclosureButton_->setArrowType(advancedOpen_ ? Qt::DownArrow : Qt::RightArrow);
    advancedTogglePane_->setVisible(advancedOpen_);
    // The window is fitted after the section has been shown or hidden, so that it measures the new
    // height.
    fitWindow();
}

void iCloudController::fitWindow() {
    // window() gives the view itself while it has no parent. The cast is then null and no window
    // is resized.
    if (auto* window = qobject_cast<PreferencesWindow*>(view_->window()))
        window->fitToCurrentPane();
}
