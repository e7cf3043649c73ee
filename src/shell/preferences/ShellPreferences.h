#pragma once

// The shell's own preference panes (iCloud, Security, Advanced) register with the preferences window.
namespace ShellPreferences {
void install();
}
