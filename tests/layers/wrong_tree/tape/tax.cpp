// A Qt-free layer using Qt.
#include <QString>
