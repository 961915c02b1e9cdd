// Finding the fixed-pitch face once per run, by family name, with the desktop's fixed-pitch
// face as the fallback.
#include "platform/fixed_face.h"

#include <fontconfig/fontconfig.h>

#include <QFontDatabase>
#include <cstdio>
#include <thread>

namespace tallimo {

namespace {

// Whether fontconfig knows a face of kFixedFamily. Qt lists the desktop's faces from
// fontconfig, so Qt finds the family exactly when this does; asking fontconfig directly needs
// neither the application object nor Qt's whole font list, read only when a font is drawn.
bool AskFontconfig() {
    if (!FcInit()) return false;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    bool found = false;
    if (pattern && objects &&
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(kFixedFamily))) {
        if (FcFontSet* faces = FcFontList(nullptr, pattern, objects)) {
            found = faces->nfont > 0;
            FcFontSetDestroy(faces);
        }
    }
    if (objects) FcObjectSetDestroy(objects);
    if (pattern) FcPatternDestroy(pattern);
    return found;
}

// The look-up begun before the application object exists; joined at the latest when the
// program ends, also when no face was ever asked for.
struct Worker {
    std::thread Thread;
    ~Worker() {
        if (Thread.joinable()) Thread.join();
    }
};

Worker& Preparing() {
    static Worker worker;
    return worker;
}

// Written by the worker before it ends, read after it has been joined.
bool found_installed = false;

}  // namespace

void PrepareFixedFace() {
    // Fontconfig's own start-up (its configuration and caches) is most of the cost of the
    // look-up; Qt's later FcInit() then finds it done. Fontconfig is thread-safe.
    if (!Preparing().Thread.joinable())
        Preparing().Thread = std::thread([] { found_installed = AskFontconfig(); });
}

QString FixedFamily() {
    static const QString family = [] {
        bool installed = false;
        if (Preparing().Thread.joinable()) {
            Preparing().Thread.join();
            installed = found_installed;
        } else {
            installed = AskFontconfig();
        }
        if (installed) return QString(kFixedFamily);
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
