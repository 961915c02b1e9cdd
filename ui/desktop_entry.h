// What the window tells the desktop about the program it belongs to.
#pragma once

namespace tallimo {

// The name of the desktop entry, its icon and its metainfo.
inline constexpr const char* kDesktopFileName = "org.tallimo.Tallimo";

// Tells the desktop which entry the program's windows belong to, so that it shows the entry's
// name and icon for them. Needs the QGuiApplication; before the first window is shown.
void AnnounceDesktopEntry();

}  // namespace tallimo
