// The fixed-pitch face that the window and the PDF listing draw with: Liberation Mono, which
// has Courier New's metrics, asked for by name, and the desktop's fixed-pitch face without it.
#pragma once

#include <QFont>
#include <QString>

namespace tallimo {

// The face the package depends on (fonts-liberation2).
inline constexpr const char* kFixedFamily = "Liberation Mono";

// Looks the family up in the desktop's font configuration on a worker thread, so that the few
// milliseconds that takes pass while the application connects to the window system; the first
// FixedFamily() waits for it. Call before the application object is made; calling it is
// optional.
void PrepareFixedFace();

// kFixedFamily when it is installed; otherwise the desktop's fixed-pitch family, with one
// warning on standard error that the answers may no longer line up with the guide lines.
// Never what "Courier" happens to resolve to (Nimbus Mono PS where URW fonts are installed).
QString FixedFamily();

// A font of FixedFamily() at points, bold or not, that stays in that family.
QFont FixedFont(qreal points, bool bold);

}  // namespace tallimo
