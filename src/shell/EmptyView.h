#pragma once

#include "widgets/PlaceholderView.h"

#include <memory>

namespace Ui {
class WelcomeView;
}
class QLabel;
class ValidatedButton;

// What the right pane shows while the store has no account (and in place of a screen this build lacks):
// a placeholder surface with a title, a line on how to bring data in, and the button that adds the first
// account. The application delegate sets the texts and the colour; the button sends "addAccount" and is
// enabled exactly as that menu command is.
class EmptyView : public PlaceholderView {
    Q_OBJECT
public:
    explicit EmptyView(QWidget* parent = nullptr);
    ~EmptyView() override;

    QLabel* connectBanksTitle() const;
    QLabel* connectBanksSubtitle() const;
    ValidatedButton* addFirstAccountButton() const;

    // Fills the view with the background of large controls (lists, tables) of the current appearance,
    // and keeps it so when the appearance changes.
    void setControlBackgroundColor();

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyPalette();
    std::unique_ptr<Ui::WelcomeView> ui_;
    bool followsControlBackground_ = false;
};
