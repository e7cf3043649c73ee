/*
 * Builds the import dialog and keeps it in step with its controller. Buttons call the controller,
 * which answers with viewChanged; showView() then turns to the page and refills its widgets from
 * the controller's getters. The file, account and date order in use are therefore held by the
 * controller, and the widgets only mirror them. The dialog closes on the controller's closed
 * signal, and Escape is passed to the controller instead of closing it directly.
 */
#include "import/ui/ImportFromAppSheet.h"

#include "import/ui/CSVSettingView.h"
#include "import/ui/CurrentPageStack.h"
#include "import/ui/SheetPages.h"
#include "widgets/FileDialogs.h"
#include "widgets/ModalTitleView.h"
#include "widgets/Sheets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

using SheetPages::button;
using SheetPages::buttonRow;
using SheetPages::plainLabel;

} // namespace

ImportFromAppSheet::ImportFromAppSheet(ImportFromAppController& controller, QWidget* parent)
    : QDialog(parent), controller_(controller) {
    setObjectName(QStringLiteral("ImportFromAppSheet"));
    setWindowTitle(QStringLiteral("Import from App"));
    title_ = new ModalTitleView(this);
    pages_ = new CurrentPageStack(this);
    // The pages are added in the order of the View enum, because showView() uses the enum's number
    // as the page index: Main is 0, CSVSettings 2, DateFormat 4. A page added elsewhere, or a view
    // added to the enum without its page, would shift the rest.
    pages_->addWidget(buildMainView());
    pages_->addWidget(buildAccountView());
    csvView_ = new CSVSettingView(controller_.csvController(), pages_);
    pages_->addWidget(csvView_);
    pages_->addWidget(buildProgressView());
    pages_->addWidget(buildDateFormatView());
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title_);
    layout->addWidget(pages_, 1);

    // The connections follow the pages because progressLabel_, abort_ and csvView_ take part in
    // them and are created only while the pages are built.
    connect(&controller_, &ImportFromAppController::viewChanged, this, &ImportFromAppSheet::showView);
    // Calls done() and not reject(): reject() is overridden below to call the controller's
    // cancel(), which emits closed again and would lead straight back here.
    connect(&controller_, &ImportFromAppController::closed, this, [this] { done(0); });
    connect(&controller_, &ImportFromAppController::progressChanged, this,
            [this](qint64 value, qint64 maximum) { SheetPages::setProgress(progressBar_, value, maximum); });
    connect(&controller_, &ImportFromAppController::progressLabelChanged, progressLabel_, &QLabel::setText);
    // A second click would have nothing to stop. showView() enables the button again when the next
    // run shows the progress page.
    connect(&controller_, &ImportFromAppController::stopping, abort_, [this] { abort_->setEnabled(false); });
    connect(csvView_, &CSVSettingView::didFinishParsingCSV, &controller_,
            &ImportFromAppController::didFinishParsingCSV);
    connect(csvView_, &CSVSettingView::userDidCancelCSVImport, &controller_,
            &ImportFromAppController::userDidCancelCSVImport);
}

QWidget* ImportFromAppSheet::buildMainView() {
    QBoxLayout* layout = nullptr;
    QWidget* view = SheetPages::page(this, QStringLiteral("mainSheet"), layout);
    auto* intro = plainLabel(view, QStringLiteral("introduction"));
    intro->setText(
        QStringLiteral("Choose a QIF file (with or without accounts) or a CSV file written by another "
                       "finance application."));
    fileField_ = new QLineEdit(view);
    fileField_->setObjectName(QStringLiteral("fileField"));
    // Read-only because the field shows just the file's name; the path the controller imports
    // comes from chooseFile() alone.
    fileField_->setReadOnly(true);
    fileField_->setMinimumWidth(320);
    choose_ = button(QStringLiteral("Choose..."), view, QStringLiteral("chooseButton"));
    ask_ = new QCheckBox(QStringLiteral("Ask for the date format"), view);
    ask_->setObjectName(QStringLiteral("askForFormatCheckbox"));
    auto* cancel = button(QStringLiteral("Cancel"), view, QStringLiteral("cancelButton"));
    import_ = button(QStringLiteral("Import"), view, QStringLiteral("importButton"));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(fileField_, 1);
    fileRow->addWidget(choose_);
    layout->addWidget(intro);
    layout->addLayout(fileRow);
    layout->addWidget(ask_);
    layout->addStretch(1);
    layout->addLayout(buttonRow({cancel, import_}));
    connect(choose_, &QPushButton::clicked, this, &ImportFromAppSheet::chooseFile);
    // Each toggle goes straight to the controller, which hands the flag to the operation when one
    // is started.
    connect(ask_, &QCheckBox::toggled, &controller_, &ImportFromAppController::setShouldAskForDateFormat);
    connect(cancel, &QPushButton::clicked, &controller_, &ImportFromAppController::cancel);
    connect(import_, &QPushButton::clicked, &controller_, &ImportFromAppController::import);
    return view;
}

// The pop-up is left empty here and filled by showView() at every showing, so accounts added in
// the meantime appear in it.
QWidget* ImportFromAppSheet::buildAccountView() {
    QBoxLayout* layout = nullptr;
    QWidget* view = SheetPages::page(this, QStringLiteral("accountSelectSheet"), layout);
    auto* intro = plainLabel(view, QStringLiteral("accountIntroduction"));
    intro->setText(QStringLiteral("Import the transactions of this file into:"));
    accounts_ = new QComboBox(view);
    accounts_->setObjectName(QStringLiteral("accountPopupButton"));
    auto* cancel = button(QStringLiteral("Cancel"), view, QStringLiteral("cancelAccountButton"));
    confirmAccount_ = button(QStringLiteral("Import"), view, QStringLiteral("confirmAccountButton"));
    layout->addWidget(intro);
    layout->addWidget(accounts_);
    layout->addStretch(1);
    layout->addLayout(buttonRow({cancel, confirmAccount_}));
    connect(cancel, &QPushButton::clicked, &controller_, &ImportFromAppController::cancelAccountSelection);
    // The identifier travels as the entry's data, so accounts of the same name stay distinct.
    // Without a current entry the conversion would give a default ObjectID; the controller avoids
    // this by not showing the page when there are no accounts.
    connect(confirmAccount_, &QPushButton::clicked, this,
            [this] { controller_.confirmAccountSelection(accounts_->currentData().value<ObjectID>()); });
    return view;
}

QWidget* ImportFromAppSheet::buildProgressView() {
    const SheetPages::Progress progress = SheetPages::progressPage(
        this, QStringLiteral("progressSheet"), QStringLiteral("Abort"), QStringLiteral("abortButton"));
    // Kept as members because the constructor connects them to the controller's signals and
    // showView() works on the button.
    progressLabel_ = progress.label;
    progressBar_ = progress.bar;
    abort_ = progress.stop;
    connect(abort_, &QPushButton::clicked, &controller_, &ImportFromAppController::abort);
    return progress.page;
}

// The pop-up offers only the items the controller leaves visible, so a row number does not tell
// the item. Each row carries its DateFormatItem as data, and the handlers below go by that.
QWidget* ImportFromAppSheet::buildDateFormatView() {
    QBoxLayout* layout = nullptr;
    QWidget* view = SheetPages::page(this, QStringLiteral("dateFormatSheet"), layout);
    dateMessage_ = plainLabel(view, QStringLiteral("dateFormatSheetMessage"));
    sampleDate_ = plainLabel(view, QStringLiteral("sampleDate"));
    QFont bold = sampleDate_->font();
    bold.setBold(true);
    sampleDate_->setFont(bold);
    datePopup_ = new QComboBox(view);
    datePopup_->setObjectName(QStringLiteral("dateFormatPopup"));
    auto* cancel = button(QStringLiteral("Cancel"), view, QStringLiteral("cancelDateFormatButton"));
    confirmDate_ = button(QStringLiteral("Import"), view, QStringLiteral("confirmDateFormatButton"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Date in the file:"), sampleDate_);
    form->addRow(QStringLiteral("Date format:"), datePopup_);
    dateReading_ = plainLabel(view, QStringLiteral("dateReading"));
    layout->addWidget(dateMessage_);
    layout->addLayout(form);
    layout->addWidget(dateReading_);
    layout->addStretch(1);
    layout->addLayout(buttonRow({cancel, confirmDate_}));
    // Shows how the file's dates would read in the order just picked, before it is confirmed.
    // Clearing the pop-up sets the index to -1, which empties the text.
    connect(datePopup_, &QComboBox::currentIndexChanged, this, [this](int index) {
        dateReading_->setText(index < 0
                                  ? QString()
                                  : controller_.dateSampleReading(ImportFromAppController::DateFormatItem(
                                        datePopup_->itemData(index).toInt())));
    });
    connect(cancel, &QPushButton::clicked, &controller_, &ImportFromAppController::cancelDateFormatSheet);
    connect(confirmDate_, &QPushButton::clicked, this, [this] {
        // With no row selected there is no item to pass on: the missing data would convert to 0,
        // which is Automatic.
        if (datePopup_->currentIndex() >= 0)
            controller_.confirmDateFormatSelection(
                ImportFromAppController::DateFormatItem(datePopup_->currentData().toInt()));
    });
    return view;
}

// Resets the widgets, then the controller, and opens the dialog last. The controller's showSheet()
// emits viewChanged, so the main page is already in place when the sheet appears.
void ImportFromAppSheet::showSheetOnWindow() {
    fileField_->clear();
    import_->setEnabled(false);
    {
        // Unticking the box would otherwise call the controller through toggled. Its flag is reset
        // by showSheet() just below, so both end up off.
        const QSignalBlocker blocker(ask_);
        ask_->setChecked(false);
    }
    controller_.showSheet();
    Sheets::begin(this, parentWidget(), {});
}

void ImportFromAppSheet::chooseFile() {
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Open;
    request.title = QStringLiteral("Choose a File to Import");
    request.fileTypes = ImportFromAppController::fileTypes();
    // An empty path means no file was picked; the earlier choice then stays, both here and in the
    // controller.
    const QString path = FileDialogs::run(request, this);
    if (path.isEmpty())
        return;
    // The controller gets the full path, while the field shows the name and the tooltip the path.
    // The extension is not examined here but in the controller's import().
    controller_.setFilename(path);
    fileField_->setText(QFileInfo(path).fileName());
    fileField_->setToolTip(path);
    import_->setEnabled(true);
    import_->setDefault(true);
    import_->setFocus();
}

// Runs at every viewChanged, also when the same view is shown again, so each case sets up its page
// anew: contents from the controller, then the default button and the focus.
void ImportFromAppSheet::showView(ImportFromAppController::View view) {
    using View = ImportFromAppController::View;
    view_ = view;
    static const QHash<View, QString> titles{
        {View::Main, QStringLiteral("Import from App")},
        {View::AccountSelection, QStringLiteral("Choose Account")},
        {View::CSVSettings, QStringLiteral("CSV Import Settings")},
        {View::Progress, QStringLiteral("Importing")},
        {View::DateFormat, QString()},
    };
    // The date-format title depends on why the order is in question, so it comes from the
    // controller, and that view's entry in the table is empty.
    title_->setTitle(view == View::DateFormat ? controller_.dateFormatSheetTitle() : titles.value(view));
    title_->setSubtitle(view == View::Main || controller_.filename().isEmpty()
                            ? QString()
                            : QFileInfo(controller_.filename()).fileName());
    pages_->setCurrentIndex(int(view)); // before focus moves into it
    switch (view) {
    case View::Main:
        // After a failed or aborted import the controller still has its file, so Import is ready
        // for another try. With no file the focus goes to the Choose button, as a disabled button
        // cannot take it.
        import_->setEnabled(!controller_.filename().isEmpty());
        import_->setDefault(true);
        (import_->isEnabled() ? static_cast<QWidget*>(import_) : choose_)->setFocus();
        break;
    case View::AccountSelection:
        // Emptied first, or every return to this page would list the accounts once more.
        accounts_->clear();
        for (const auto& [name, id] : controller_.accountChoices())
            accounts_->addItem(name, QVariant::fromValue(id));
        accounts_->setCurrentIndex(controller_.preselectedAccountIndex());
        confirmAccount_->setDefault(true);
        accounts_->setFocus();
        break;
    case View::CSVSettings:
        // The controller has received the rows of a newly parsed file just before this view is
        // shown; the reload brings them into the page.
        csvView_->reload();
        csvView_->importButton()->setDefault(true);
        csvView_->tableView()->setFocus();
        break;
    case View::Progress:
        // Undoes the disabling done when an earlier run was stopping.
        abort_->setEnabled(true);
        abort_->setFocus();
        break;
    case View::DateFormat: {
        using Item = ImportFromAppController::DateFormatItem;
        dateMessage_->setText(controller_.dateFormatSheetMessage());
        sampleDate_->setText(controller_.sampleDate());
        // Dropping the old rows also matters for the reading: the index falls to -1 and changes
        // again as rows are added, so the text is worked out from the new samples even if the same
        // item ends up selected.
        datePopup_->clear();
        // Needed when the pop-up was already empty, since clearing it then changes no index and
        // the handler does not run.
        dateReading_->clear();
        const std::array<std::pair<Item, QString>, 4> items{
            {{Item::Automatic, QStringLiteral("Automatic")},
             {Item::MDY, QStringLiteral("Month, Day, Year")},
             {Item::DMY, QStringLiteral("Day, Month, Year")},
             {Item::YMD, QStringLiteral("Year, Month, Day")}}};
        for (const auto& [item, name] : items)
            if (controller_.isDateFormatItemVisible(item))
                datePopup_->addItem(name, int(item));
        const std::optional<Item> selected = controller_.selectedDateFormatItem();
        // Looks the row up by its data, as hidden items shift the rows. With Automatic and DMY
        // hidden, MDY is row 0 and YMD row 1, so YMD, item 3, is found at row 1. No selection
        // gives -1 and an empty reading.
        datePopup_->setCurrentIndex(selected ? datePopup_->findData(int(*selected)) : -1);
        confirmDate_->setDefault(true);
        datePopup_->setFocus();
        break;
    }
    }
    SheetPages::showPage(this, pages_, int(view), view == View::CSVSettings, QSize(630, 360));
}

// QDialog comes here for Escape and for the window's close button. The base method is not called,
// so the dialog stays open until the controller emits closed: at once after cancel(), but after
// abort() the operation first has to report, and the main view follows.
void ImportFromAppSheet::reject() {
    // Escape stops a running import rather than hiding it; elsewhere it cancels the view shown.
    if (controller_.isImporting())
        controller_.abort();
    else
        controller_.cancel();
}
