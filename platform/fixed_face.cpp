// Finding the fixed-pitch face once per run, by family name, with the desktop's fixed-pitch
// face as the fallback.
#include "platform/fixed_face.h"

#include <fontconfig/fontconfig.h>

#include <QFontDatabase>
#include <cstdio>
#include <thread>

namespace tallimo {

namespace {

// Joined at the latest when the program ends, also when no face was ever looked up.
struct Worker {
    std::thread Thread;
    ~Worker() {
        if (Thread.joinable()) Thread.join();
    }
};

// Fontconfig's start-up, begun before the application object exists.
std::thread& Preparing() {
    static Worker worker;
    return worker.Thread;
}

// The look-up of the family in Qt's font list, begun once the application object exists.
std::thread& Finding() {
    static Worker worker;
    return worker.Thread;
}

// Written by the finding worker before it ends, read after it has been joined.
bool found_installed = false;
// Set on the main thread once FixedFamily() has its answer: then nothing is looked up again.
bool family_known = false;

bool IsInstalled() {
    if (Preparing().joinable()) Preparing().join();
    return QFontDatabase::hasFamily(kFixedFamily);
}

}  // namespace

void PrepareFixedFace() {
    // Fontconfig's own start-up (its configuration and caches) is most of the cost of the
    // first face lookup; Qt's later FcInit() then finds it done. Fontconfig is thread-safe.
    if (!Preparing().joinable()) Preparing() = std::thread([] { FcInit(); });
}

void FindFixedFace() {
    static bool started = false;
    if (started || family_known) return;
    started = true;
    // Qt's font list is guarded by its own lock: reading it here blocks nothing else on the
    // main thread until the first font is needed there.
    if (Preparing().joinable()) Preparing().join();
    Finding() = std::thread([] { found_installed = IsInstalled(); });
}

QString FixedFamily() {
    static const QString family = [] {
        family_known = true;
        bool installed = false;
        if (Finding().joinable()) {
            Finding().join();
            installed = found_installed;
        } else {
            installed = IsInstalled();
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
