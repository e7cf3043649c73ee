/*
 * Shows a list of transactions taken from a callback supplied by the owner. The constructor makes
 * just the title line and hides the pane; open() makes the list on first use and fills it from the
 * callback. Later reloads ask the callback again, either on request or when the list's edit panel
 * closes.
 */
#include "transactions/CategoryTransactionsPane.h"

#include "transactions/TransactionsTableController.h"
#include "transactions/TransactionsTableView.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

CategoryTransactionsPane::CategoryTransactionsPane(ObjectContext& context, Source source, QWidget* parent)
    : QWidget(parent), context_(context), source_(std::move(source)) {
    setObjectName(QStringLiteral("transactionsPane"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    titleLine_ = new QWidget(this);
    auto* titleLayout = new QHBoxLayout(titleLine_);
    titleLayout->setContentsMargins(12, 6, 6, 6);
    title_ = new QLabel(titleLine_);
    title_->setTextFormat(Qt::PlainText);
    QFont titleFont = title_->font();
    titleFont.setBold(true);
    title_->setFont(titleFont);
    titleLayout->addWidget(title_, 1);
    closeButton_ = new QToolButton(titleLine_);
    closeButton_->setIcon(QIcon::fromTheme(QStringLiteral("window-close"),
                                           style()->standardIcon(QStyle::SP_TitleBarCloseButton)));
    closeButton_->setAutoRaise(true);
    closeButton_->setAccessibleName(QStringLiteral("Close"));
    titleLayout->addWidget(closeButton_);
    layout->addWidget(titleLine_);
    titleLine_->hide();
    connect(closeButton_, &QToolButton::clicked, this, &CategoryTransactionsPane::closeRequested);
    hide(); // until it opens
}

// Defined here, where TransactionsTableController is a complete type: the unique_ptr member needs
// that to delete it, and the header merely declares the class.
CategoryTransactionsPane::~CategoryTransactionsPane() = default;

void CategoryTransactionsPane::setTitleShown(bool shown) {
    titleLine_->setVisible(shown);
}

void CategoryTransactionsPane::setTitle(const QString& title) {
    title_->setText(title);
}

void CategoryTransactionsPane::open() {
    makeList();
    list_->showTransactions(source_());
    show();
}

void CategoryTransactionsPane::reloadUnlessEditing() {
    // An open edit panel is left alone, because replacing the rows would disturb the edit; closing
    // it triggers the reload instead.
    if (list_ && !isHidden() && !list_->editPanelIsOpen())
        list_->reloadTransactions(source_());
}

void CategoryTransactionsPane::makeList() {
    if (list_)
        return;
    list_ = std::make_unique<TransactionsTableController>(context_);
    view_ = new TransactionsTableView(*list_, this);
    layout()->addWidget(view_);
    // Not while the pane is out of sight: it lists its set anew when it opens again.
    connect(list_.get(), &TransactionsTableController::didCloseEditPanel, this, [this] {
        if (isVisible())
            list_->reloadTransactions(source_());
    });
    // Sent before open() fills the list, so a directly connected receiver can attach to the list
    // before its first transactions appear.
    emit listMade(list_.get());
}
