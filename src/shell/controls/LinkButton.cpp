/*
 * Shows text as a link and hands its address to the desktop when clicked. The constructor connects
 * clicked() to openURL(), so an owner only has to call setUrl(). Any address can be stored, since
 * the check by isOpenable() comes at the moment of opening. The hover flag, the focus and the
 * pressed state are read at paint time to decide the underline.
 */
#include "shell/controls/LinkButton.h"

#include "platform/ui/Workspace.h"
#include "shell/controls/TrendsDefines.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace {
constexpr int kPadding = 2;
}

LinkButton::LinkButton(QWidget* parent) : QPushButton(parent) {
    setFlat(true);
    // In a dialog, an auto-default button would become the one that Return triggers when it has
    // the focus.
    setAutoDefault(false);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QPushButton::clicked, this, &LinkButton::openURL);
}

void LinkButton::setUrl(const QUrl& url) {
    url_ = url;
    setToolTip(url.toDisplayString());
}

bool LinkButton::isOpenable(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    // The host test refuses a bare scheme such as "https:"; file and mailto addresses fail the
    // scheme test.
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

bool LinkButton::openURL() {
    if (!isOpenable(url_)) {
        // An empty address just means that no link is set, so it is refused without a warning. The
        // warning leaves the address itself out of the log.
        if (!url_.isEmpty())
            qWarning().noquote() << "WARNING: a link that is not a web address is not opened";
        return false;
    }
    return Workspace::openURL(url_);
}

QColor LinkButton::linkColor() const {
    // Pure blue (0, 0, 255) has a lightness of 127, below the limit of 140. Lightened by 175 on a
    // dark theme its brightness is already full, so the excess lowers the saturation and gives
    // about (191, 191, 255).
    QColor color = palette().color(isDown() ? QPalette::LinkVisited : QPalette::Link);
    // A palette without its own dark link colour keeps the deep blue of light themes, unreadable on dark.
    if (TrendsDefines::currentAppearance() == TrendsDefines::Appearance::Dark && color.lightness() < 140)
        color = color.lighter(isDown() ? 150 : 175);
    return color;
}

QSize LinkButton::sizeHint() const {
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(text()) + 2 * kPadding, metrics.height() + 2 * kPadding);
}

void LinkButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QPushButton::enterEvent(event);
}

void LinkButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QPushButton::leaveEvent(event);
}

void LinkButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QFont linkFont = font();
    linkFont.setUnderline(hovered_ || hasFocus() || isDown());
    painter.setFont(linkFont);
    painter.setPen(isEnabled() ? linkColor() : palette().color(QPalette::Disabled, QPalette::WindowText));
    const QRect textRect = rect().adjusted(kPadding, kPadding, -kPadding, -kPadding);
    // Measured with the same font that paints, so the ellipsis fits when the button is narrower
    // than its sizeHint().
    const QString shown = QFontMetrics(linkFont).elidedText(text(), Qt::ElideRight, textRect.width());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}
