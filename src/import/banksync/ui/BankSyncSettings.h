#pragma once

#include "import/banksync/LinkedBankEntry.h"
#include "shell/preferences/PreferencePane.h"

#include <QObject>
#include <QPointer>

class ItemUpdateController;
class LinkAccountController;
class LinkedBanksModel;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTreeView;

// The "Direct Connect" pane of the preferences: the banks linked to this database as the server lists
// them, each with its accounts and the local account each feeds. From here a bank or an account is
// unlinked (after a confirmation), a bank account not yet tied to a local one is linked, and a bank whose
// sign-in has expired is signed in to again. Without any linked account the pane says so and asks the
// server nothing. The list is asked for each time the pane is shown; when the pane goes, the IDs of
// accounts just unlinked are forgotten.
class BankSyncSettings : public QObject, public PreferencePane {
    Q_OBJECT
public:
    BankSyncSettings();
    ~BankSyncSettings() override;

    QString title() const override;
    QString identifier() const override;
    QIcon image() const override;
    QWidget* view() override;

    void viewDidAppear();
    void viewDidDisappear();
    void refreshTable();
    void showView(QWidget* view);
    void outlineViewSelectionDidChange();
    void actionButtonClicked();
    void fixConnection(int bankRow);
    bool alert(const QString& message, const QString& detail, const QString& action);

    const QList<LinkedBankEntry>& banks() const;
    QTreeView* outlineView() const { return outlineView_; }
    QPushButton* actionButton() const { return actionButton_; }
    QWidget* tableViewContainer() const { return tableViewContainer_; }
    QWidget* disabledView() const { return disabledView_; }
    LinkedBanksModel* model() const { return model_; }
    LinkAccountController* linkAccountController() const;
    ItemUpdateController* itemUpdateController() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeFixConnectionButtons();

    QPointer<QWidget> view_;
    QStackedWidget* stack_;
    QWidget* tableViewContainer_;
    QWidget* disabledView_;
    QTreeView* outlineView_;
    QPushButton* actionButton_;
    LinkedBanksModel* model_;
    QPointer<LinkAccountController> linkAccountController_;
    QPointer<ItemUpdateController> itemUpdateController_;
};
