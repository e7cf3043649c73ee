/*
 * Keeps one calendar day in step with a text field and a calendar pop-up. Typing only marks the
 * text as typed; commitTypedText reads it when editing ends, on Return, before a step and before
 * the calendar opens. Typed, stepped and picked days all go through setDate, which clears the
 * typed and refused marks, writes the day back in the display format and announces it if it
 * differs. A text that cannot be read leaves the day as it was and turns on the red mark. The
 * event filter on the text field handles the keys and selects the text on focus.
 */
#include "widgets/DLDatePicker.h"

#include "platform/foundation/DateText.h"
#include "platform/foundation/UserLocale.h"
#include "widgets/TypedDate.h"

#include <QApplication>
#include <QCalendar>
#include <QCalendarWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

DLDatePicker::DLDatePicker(QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)), button_(new QToolButton(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(edit_, 1);
    layout->addWidget(button_);
    button_->setArrowType(Qt::DownArrow);
    // A click on the button leaves the focus in the text field; showCalendar reads the typed text
    // itself.
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setToolTip(tr("Choose a day in the calendar"));
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(edit_);
    // Left like every other field, also for a day in a right-to-left region's digits and marks.
    edit_->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    edit_->installEventFilter(this);
    // textEdited comes from the user's editing and not from setText, so the text written by
    // showDate never counts as typed.
    connect(edit_, &QLineEdit::textEdited, this, [this] {
        typed_ = true;
        setRefused(false);
    });
    connect(edit_, &QLineEdit::editingFinished, this, [this] { commitTypedText(); });
    connect(button_, &QToolButton::clicked, this, &DLDatePicker::showCalendar);
    // Set directly, not through setDate, so creation emits no dateChanged.
    date_ = Date::today_DL().toQDate();
    showInTheUsersFormat();
}

// The text field outlives this part of the widget: when it loses the focus as it goes, its
// "editing finished" must not reach a picker that is already gone.
DLDatePicker::~DLDatePicker() {
    edit_->disconnect(this);
    edit_->removeEventFilter(this);
}

Date DLDatePicker::dateValue() const {
    return Date::fromQDate(date_);
}

void DLDatePicker::setDateValue(const Date& day) {
    setDate(day.toQDate());
}

// An invalid day is ignored and the old one stays. The day already held still rewrites the text
// and clears a refusal, but emits nothing.
void DLDatePicker::setDate(const QDate& day) {
    if (!day.isValid())
        return;
    typed_ = false;
    setRefused(false);
    const bool changed = day != date_;
    date_ = day;
    // The text is brought up to date before the signal, so a listener finds field and value in
    // agreement.
    showDate();
    if (changed)
        emit dateChanged(date_);
}

// The short form of the locale with the whole year, as one types it there (3/10/2024, 10.03.2024,
// 2024-03-10).
QString DLDatePicker::displayFormatFor(const QLocale& locale) {
    return DateText::shortFieldFormat(locale.name());
}

void DLDatePicker::showInTheUsersFormat() {
    const QLocale locale(UserLocale::datesIdentifier());
    // The format must be in place before setLocale: a changed locale comes back through
    // changeEvent, which draws the day with it. The showDate below covers a locale that stayed the
    // same.
    displayFormat_ = displayFormatFor(locale);
    setLocale(locale);
    showDate();
}

void DLDatePicker::setSpecialValueText(const QString& text) {
    specialText_ = text;
    showDate();
}

void DLDatePicker::showDate() {
    // The minimum is no lower limit: only the day equal to it is replaced by the special text, and
    // earlier days can still be set. Setting the minimum redraws nothing, so it belongs before
    // setSpecialValueText.
    if (!specialText_.isEmpty() && date_ == minimumDate_)
        edit_->setText(specialText_);
    else
        edit_->setText(locale().toString(date_, displayFormat_));
    // The minimum width fits the longest day of the form.
    const QString widest = locale().toString(QDate(2000, 12, 28), displayFormat_);
    // 28 December has two digits in both day and month; the two extra zeros leave some room to
    // spare.
    edit_->setMinimumWidth(edit_->fontMetrics().horizontalAdvance(widest + QStringLiteral("00")) +
                           edit_->textMargins().left() + edit_->textMargins().right());
}

void DLDatePicker::setRefused(bool refused) {
    if (refused == refused_)
        return;
    refused_ = refused;
    // Only the text colour is set; everything else follows the window's palette, light or dark.
    QPalette colors;
    if (refused) {
        // Red text on a red-tinted field, so that it shows also while the text is selected.
        const QColor red(0xD7, 0x26, 0x26);
        const QColor base = palette().color(QPalette::Base);
        // Three parts field colour to one part red: on a white field, red is (255 * 3 + 215) / 4 =
        // 245, and green and blue are (255 * 3 + 38) / 4 = 200.
        const auto mix = [](int a, int b) { return (a * 3 + b) / 4; };
        colors.setColor(QPalette::Text, red);
        colors.setColor(QPalette::Base, QColor(mix(base.red(), red.red()), mix(base.green(), red.green()),
                                               mix(base.blue(), red.blue())));
    }
    // Without a refusal this palette has nothing set, so the field inherits its colours again.
    edit_->setPalette(colors);
    edit_->setToolTip(refused ? tr("There is no such day. Type a date such as %1.")
                                    .arg(locale().toString(Date::today_DL().toQDate(), displayFormat_))
                              : QString());
}

bool DLDatePicker::commitTypedText() {
    if (!typed_)
        return !refused_;
    const std::optional<QDate> day =
        TypedDate::read(edit_->text(), locale(), displayFormat_, Date::today_DL().toQDate().year());
    if (!day) {
        // typed_ stays set, so the same text is read and refused again at the next call until it
        // is edited or a day is set.
        setRefused(true);
        return false;
    }
    setDate(*day);
    return true;
}

bool DLDatePicker::commitTypedDaysIn(QWidget* container) {
    for (DLDatePicker* picker : container->findChildren<DLDatePicker*>()) {
        // Visibility is asked relative to the container, so a picker counts even while the
        // container itself is hidden. Disabled and hidden pickers are passed over with whatever
        // text they hold.
        if (!picker->isEnabled() || !picker->isVisibleTo(container) || picker->commitTypedText())
            continue;
        // The search ends at the first refused day: pickers before it have already taken their
        // text, later ones are still unread.
        picker->setFocus(Qt::OtherFocusReason);
        picker->edit_->selectAll();
        return false;
    }
    return true;
}

void DLDatePicker::step(int days, int months) {
    // A refused text blocks the step, which would otherwise replace it with a day counted from the
    // last good one.
    if (!commitTypedText())
        return;
    // addMonths shortens a day the target month lacks: Page Up on 31 January 2024 gives 29
    // February, and Page Down from there gives 29 January, not the 31st.
    setDate(date_.addMonths(months).addDays(days));
    edit_->selectAll();
}

void DLDatePicker::setCalendarPopup(bool enabled) {
    button_->setVisible(enabled);
}

QCalendarWidget* DLDatePicker::calendarWidget() {
    // Built on first use and then kept; the pop-up is a child of the picker and goes with it.
    if (!calendar_) {
        popup_ = new QFrame(this, Qt::Popup);
        popup_->setFrameShape(QFrame::StyledPanel);
        auto* layout = new QVBoxLayout(popup_);
        layout->setContentsMargins(0, 0, 0, 0);
        calendar_ = new QCalendarWidget(popup_);
        calendar_->setCalendar(QCalendar(QCalendar::System::Gregorian));
        calendar_->setFirstDayOfWeek(Qt::Monday);
        calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        layout->addWidget(calendar_);
        connect(calendar_, &QCalendarWidget::clicked, this, [this](QDate day) {
            popup_->hide();
            setDate(day);
            edit_->setFocus(Qt::PopupFocusReason);
            edit_->selectAll();
        });
        connect(calendar_, &QCalendarWidget::activated, this, [this](QDate day) {
            popup_->hide();
            setDate(day);
            edit_->setFocus(Qt::PopupFocusReason);
        });
    }
    return calendar_;
}

void DLDatePicker::showCalendar() {
    // The result is not needed: after a refusal the calendar opens on the last good day, and the
    // marked text stays until a day is picked.
    commitTypedText();
    QCalendarWidget* calendar = calendarWidget();
    calendar->setLocale(locale());
    calendar->setFirstDayOfWeek(Qt::Monday); // the locale brings its own
    calendar->setSelectedDate(date_);
    // Sized before it is placed, because the position below depends on its width and height.
    popup_->adjustSize();
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen* screen = this->screen()) {
        const QRect room = screen->availableGeometry();
        // Without room below, the pop-up goes above the field: with the field's top at 875 and a
        // height of 200 it starts at 675.
        if (at.y() + popup_->height() > room.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - popup_->height());
        // std::clamp needs its lower bound not above its upper one; the inner max ensures that for
        // a pop-up wider than the screen.
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - popup_->width())));
    }
    popup_->move(at);
    popup_->show();
    calendar->setFocus(Qt::PopupFocusReason);
}

bool DLDatePicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched != edit_)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        // Typing replaces the whole day; after the focus event, since a click would place the cursor.
        QMetaObject::invokeMethod(
            edit_,
            [this] {
                if (edit_->hasFocus())
                    edit_->selectAll();
            },
            Qt::QueuedConnection);
    } else if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!commitTypedText()) {
                // A refused day is not also the window's default action.
                edit_->selectAll();
                QApplication::beep();
                return true;
            }
            // The key goes on to the text field; if editingFinished follows, it finds typed_
            // cleared and changes nothing.
            break;
        case Qt::Key_Up:
            step(1, 0);
            return true;
        case Qt::Key_Down:
            if (key->modifiers() & Qt::AltModifier) {
                showCalendar();
                return true;
            }
            step(-1, 0);
            return true;
        case Qt::Key_PageUp:
            step(0, 1);
            return true;
        case Qt::Key_PageDown:
            step(0, -1);
            return true;
        case Qt::Key_F4:
            showCalendar();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DLDatePicker::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange) {
        showDate();
    } else if (event->type() == QEvent::PaletteChange && refused_) {
        // setRefused returns early when the state is unchanged, so the flag has to be cleared
        // first.
        refused_ = false; // the mark is made again from the new colours
        setRefused(true);
    }
}
