#include "transactions/CategoryField.h"

#include "model/CategoryDL.h"
#include "model/CategoryGroup.h"
#include "platform/foundation/NotificationCenter.h"
#include "shell/AppController.h"
#include "shell/CommandRouter.h"
#include "shell/MainWindow.h"
#include "transactions/CategoryLookup.h"
#include "transactions/TransactionListServices.h"
#include "transactions/TypingAheadGuard.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QStringListModel>
#include <QToolButton>

#include <algorithm>
#include <variant>

namespace {
// Menu texts are plain text: "&" would otherwise mark a shortcut.
QString menuText(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return escaped;
}

QString shownName(const CategoryDL* category) {
    return category ? category->nameWithEmoji() : QString();
}
} // namespace

CategoryField::CategoryField(ObjectContext& context, QWidget* parent)
    : QWidget(parent), context_(context), edit_(new QLineEdit(this)), button_(new QToolButton(this)),
      completer_(new QCompleter(this)), completions_(new QStringListModel(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(edit_, 1);
    layout->addWidget(button_);
    button_->setArrowType(Qt::DownArrow);
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setToolTip(tr("Choose a category"));
    setFocusProxy(edit_);
    // The menu's "Edit Categories..." opens the Categories pane, as Edit > Categories... does.
    connect(this, &CategoryField::editCategoriesRequested, this, [] {
        if (AppController* app = AppController::shared())
            if (CommandRouter* router = CommandRouter::of(app->window()))
                router->perform(QStringLiteral("showCategoriesPreferencePanel"));
    });
    edit_->setPlaceholderText(tr("Uncategorized"));
    completer_->setModel(completions_);
    completer_->setCaseSensitivity(Qt::CaseSensitive);
    completer_->setCompletionMode(QCompleter::PopupCompletion);
    edit_->setCompleter(completer_);
    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        fieldWasEdited_ = true;
        updateCompletions(text);
    });
    edit_->installEventFilter(this);
    // Ours runs before the completer's own filter on its popup (filters run newest first).
    completer_->popup()->installEventFilter(this);
    connect(edit_, &QLineEdit::editingFinished, this, [this] { evaluate(); });
    connect(button_, &QToolButton::clicked, this, &CategoryField::showCategoriesMenu);
}

void CategoryField::setCategoryValue(CategoryDL* category) {
    value_ = category;
    edit_->setText(shownName(category));
}

void CategoryField::selectText() {
    edit_->setFocus(Qt::OtherFocusReason);
    edit_->selectAll();
}

void CategoryField::updateCompletions(const QString& typed) {
    completions_->setStringList(CategoryLookup::completions(typed, context_));
}

QString CategoryField::offeredCompletion() const {
    const QAbstractItemView* popup = completer_->popup();
    if (!popup->isVisible())
        return {};
    const QModelIndex current = popup->currentIndex();
    if (current.isValid())
        return current.data().toString();
    if (completer_->completionCount() == 1 && completer_->setCurrentRow(0))
        return completer_->currentCompletion();
    return {};
}

bool CategoryField::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool isReturn = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (watched == completer_->popup() && (isReturn || key == Qt::Key_Tab)) {
        const QString completion = offeredCompletion();
        completer_->popup()->hide();
        if (!completion.isEmpty())
            edit_->setText(completion);
        if (!isReturn)
            return false; // the completer hands Tab on to the field, which moves the focus
        evaluate();
        return true;
    }
    if (watched == edit_ && isReturn && fieldWasEdited_) {
        evaluate();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CategoryField::evaluate() {
    if (!fieldWasEdited_ || evaluating_)
        return;
    evaluating_ = true;
    fieldWasEdited_ = false;
    const QString typed = edit_->text().trimmed();
    if (typed.isEmpty()) {
        setCategoryValue(nullptr);
        emit categoryChanged();
    } else if (CategoryDL* found = CategoryLookup::categoryNamed(typed, context_)) {
        setCategoryValue(found);
        emit categoryChanged();
    } else {
        // The question opens while the person may still be typing: what they typed on is not its answer.
        TypingAheadGuard typedAhead;
        const int answer = TransactionListServices::shared().runAlert(
            {tr("The category \"%1\" does not exist, do you want to create it?").arg(typed),
             tr("You can manage all of your categories in the application preferences panel."),
             {tr("Create"), tr("Cancel")}});
        if (answer == 0) {
            CategoryDL* created = CategoryDL::insertInContext(context_);
            created->setName(typed);
            // Saved at once, so that no unsaved change waits while the user goes on typing.
            TransactionListServices::shared().save();
            NotificationCenter::defaultCenter().post(CategoryDL::categoriesChangedNotification);
            setCategoryValue(created);
            emit categoryChanged();
        } else {
            setCategoryValue(value_);
        }
        typedAhead.handBack();
    }
    evaluating_ = false;
}

void CategoryField::showCategoriesMenu() {
    // A name typed and not yet settled is settled now, its question asked before the menu opens: settled as
    // the opening menu takes the focus, the question would close the menu before the menu's own loop runs,
    // and that loop would then wait for good on a menu nobody sees.
    QPointer<CategoryField> self(this);
    evaluate();
    if (!self)
        return;
    QMenu menu(this);
    const auto add = [&](const QString& text, CategoryDL* category, int indent) {
        QAction* action = menu.addAction(QString(indent * 4, QLatin1Char(' ')) + menuText(text));
        action->setCheckable(true);
        action->setChecked(category == value_);
        connect(action, &QAction::triggered, this, [this, category] {
            setCategoryValue(category);
            emit categoryChanged();
        });
    };
    add(tr("None"), nullptr, 0);
    menu.addSeparator();
    // Groups and categories without a group, in one alphabetical run; a group's categories follow it.
    using Entry = std::variant<CategoryGroup*, CategoryDL*>;
    QList<std::pair<QString, Entry>> entries;
    for (CategoryGroup* group : CategoryGroup::allInContext(context_))
        entries.append({group->name(), group});
    for (CategoryDL* category : CategoryDL::allInContext(context_))
        if (!category->group())
            entries.append({category->name(), category});
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [name, entry] : entries) {
        if (CategoryGroup* const* group = std::get_if<CategoryGroup*>(&entry)) {
            QAction* title = menu.addAction(menuText(name));
            title->setEnabled(false);
            QFont bold = title->font();
            bold.setBold(true);
            title->setFont(bold);
            QList<CategoryDL*> members = (*group)->categories();
            std::sort(members.begin(), members.end(),
                      [](const CategoryDL* a, const CategoryDL* b) { return a->name() < b->name(); });
            for (CategoryDL* category : members)
                add(category->nameWithEmoji(), category, 1);
        } else {
            CategoryDL* category = std::get<CategoryDL*>(entry);
            add(category->nameWithEmoji(), category, 0);
        }
    }
    menu.addSeparator();
    connect(menu.addAction(tr("Edit Categories...")), &QAction::triggered, this,
            &CategoryField::editCategoriesRequested);
    // Opens at the field's corner, not under the pointer.
    menu.exec(mapToGlobal(QPoint(0, height())));
}
