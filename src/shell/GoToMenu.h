#pragma once

#include <QMenu>
#include <QPointer>

class SidebarModel;
class SourceList;

// View > Go To: one item for every row of the sidebar that stands for a screen (All Accounts, each account
// shown, Scheduled, the reports, each budget), in the sidebar's order; the first nine answer Ctrl+1 to
// Ctrl+9. Choosing an item selects its row, as a click on it would. The items follow the sidebar's rows
// as they change, so that the keys work before the menu was ever opened.
class GoToMenu : public QMenu {
    Q_OBJECT
public:
    GoToMenu(SourceList& sidebar, QWidget* parent = nullptr);

    void rebuild();

private:
    void follow(SidebarModel* model);
    void scheduleRebuild();

    SourceList& sidebar_;
    QPointer<SidebarModel> followed_;
    bool scheduled_ = false;
};
