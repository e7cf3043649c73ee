#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class WelcomeWindow;
}
class QLabel;
class QPushButton;

// The first-run window: the application's icon and greeting over one of three views, the probe's spinner
// (probingView), the choice of where the data comes from (normalSetupView) and the loading of the shared
// copy (iCloudLoadingView).
class WelcomeWindow : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeWindow(QWidget* parent = nullptr);
    ~WelcomeWindow() override;

    Ui::WelcomeWindow& ui() const { return *ui_; }
    // The choice's buttons in their order, its label, and the view shown.
    QList<QPushButton*> buttons() const;
    QLabel* additionalInfoLabel() const;
    QWidget* currentView() const;
    QWidget* normalSetupView() const;
    QWidget* iCloudLoadingView() const;

signals:
    // The person closed the window (the window manager's close, not the application's).
    void closedByPerson();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<Ui::WelcomeWindow> ui_;
};
