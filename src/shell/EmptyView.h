#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class WelcomeView;
}
class QLabel;

// What the right pane shows when there is nothing to show yet: no account, or a screen that is not part
// of this build. Filled with the control background colour; its texts are set by the application delegate.
class EmptyView : public QWidget {
    Q_OBJECT
public:
    explicit EmptyView(QWidget* parent = nullptr);
    ~EmptyView() override;

    QLabel* connectBanksTitle() const;
    QLabel* connectBanksSubtitle() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyPalette();
    std::unique_ptr<Ui::WelcomeView> ui_;
};
