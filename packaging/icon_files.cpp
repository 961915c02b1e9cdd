// Writes the desktop's icon theme files of the calculator: the PNGs at each size, drawn from the
// icon's SVG sources as the window draws its own icon, and the detailed SVG as the scalable one.
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdio>
#include <cstring>

#include "ui/icon.h"

namespace {

// Replaces `path` with `bytes` as a whole, or says why it could not.
bool WriteWhole(const QString& path, const QByteArray& bytes) {
    if (!QDir().mkpath(QFileInfo(path).path())) {
        std::fprintf(stderr, "tallimo-icons: cannot create the folder of %s\n", qPrintable(path));
        return false;
    }
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        std::fprintf(stderr, "tallimo-icons: cannot write %s: %s\n", qPrintable(path),
                     qPrintable(out.errorString()));
        return false;
    }
    return true;
}

}  // namespace

// Usage: tallimo-icons OUTDIR NAME. Writes OUTDIR/<size>x<size>/apps/NAME.png for the sizes the
// desktop asks for and OUTDIR/scalable/apps/NAME.svg; exits 1 when any file is not written.
// tallimo-icons --sizes prints those sizes on one line, for the checks of the install tree.
int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--sizes") == 0) {
        for (std::size_t i = 0; i < tallimo::kIconSizes.size(); ++i) {
            std::printf(i == 0 ? "%d" : " %d", tallimo::kIconSizes[i]);
        }
        std::printf("\n");
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: tallimo-icons OUTDIR NAME | --sizes\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    bool ok = true;
    for (int size : tallimo::kIconSizes) {
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        if (!tallimo::IconRaster(size).save(&buf, "PNG")) {
            std::fprintf(stderr, "tallimo-icons: cannot encode the %d pixel icon\n", size);
            ok = false;
            continue;
        }
        ok &= WriteWhole(QString("%1/%2x%2/apps/%3.png").arg(dir).arg(size).arg(name), png);
    }
    ok &= WriteWhole(QString("%1/scalable/apps/%2.svg").arg(dir, name), tallimo::IconSvg(256));
    return ok ? 0 : 1;
}
