/*
 * Swallows window activation and deactivation events for a header view through an event filter,
 * when its palette holds the same colours for both states; other events pass on.
 */
#include "widgets/ActivationRepaint.h"

#include <QEvent>
#include <QHeaderView>
#include <QPalette>
#include <QWidget>

namespace {

class HeaderActivationFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* header = qobject_cast<QHeaderView*>(watched);
        return header != nullptr && ActivationRepaint::leavesLookAsIs(*header, *event);
    }
};

} // namespace

bool ActivationRepaint::leavesLookAsIs(const QWidget& widget, const QEvent& event) {
    if (event.type() != QEvent::WindowActivate && event.type() != QEvent::WindowDeactivate)
        return false;
    return widget.palette().isEqual(QPalette::Active, QPalette::Inactive);
}

void ActivationRepaint::skipForHeader(QHeaderView& header) {
    // The header is the filter's parent, so the filter is deleted with the header.
    header.installEventFilter(new HeaderActivationFilter(&header));
}
