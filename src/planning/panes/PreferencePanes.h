#pragma once

// The categories and currencies panes join the preferences window.
namespace PreferencePanes {
void install();
} // namespace PreferencePanes
