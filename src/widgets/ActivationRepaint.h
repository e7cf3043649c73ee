#pragma once

class QEvent;
class QHeaderView;
class QWidget;

// An item view draws all its rows again whenever its window is activated or deactivated, for the colours
// of a selection in an inactive window. Where the palette gives both states the same colours, as the
// application's own light and dark palettes do, that drawing changes no pixel; at the start of a large
// store it is the second full drawing of the list, right after the first.
namespace ActivationRepaint {

// Whether `event` is a window's activation or deactivation that leaves `widget` looking as it did.
bool leavesLookAsIs(const QWidget& widget, const QEvent& event);

// Keeps a header from drawing itself again on such an activation. A header holds no editor that would
// need the event.
void skipForHeader(QHeaderView& header);

} // namespace ActivationRepaint
