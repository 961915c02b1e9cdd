// Finding the fixed-pitch face once per run, by family name, with the desktop's fixed-pitch
// face as the fallback.
#include "ui/fixed_face.h"

#include <QFontDatabase>
#include <cstdio>

namespace tallimo {

QString FixedFamily() {
    static const QString family = [] {
        if (QFontDatabase::hasFamily(kFixedFamily)) return QString(kFixedFamily);
        const QString fallback = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
        std::fprintf(stderr,
                     "tallimo: %s is not installed (package fonts-liberation2); drawing with %s, "
                     "so the answers may not line up with the guide lines\n",
                     kFixedFamily, qPrintable(fallback));
        return fallback;
    }();
    return family;
}

QFont FixedFont(qreal points, bool bold) {
    QFont f(FixedFamily());
    f.setStyleHint(QFont::TypeWriter);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

}  // namespace tallimo
