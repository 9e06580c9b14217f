// Writes the files an installation carries beside the program, from the
// program's own sources at build time:
//   make_install_files man OUT DATE          the man page (roff)
//   make_install_files completion OUT        the bash completion
//   make_install_files icon IN SIZE OUT      the icon scaled to SIZE x SIZE

#include "app/HelpText.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

namespace {

bool writeText(const char *path, const QString &text)
{
    QFile file(QString::fromLocal8Bit(path));
    const QByteArray bytes = text.toUtf8();
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    const QByteArray what = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    bool ok = false;
    if (what == "man" && argc == 4) {
        ok = writeText(argv[2], help::manPage(QString::fromLatin1(argv[3])));
    } else if (what == "completion" && argc == 3) {
        ok = writeText(argv[2], help::bashCompletion());
    } else if (what == "icon" && argc == 5) {
        const int size = QByteArray(argv[3]).toInt();
        const QImage icon(QString::fromLocal8Bit(argv[2]));
        ok = !icon.isNull() && size > 0
            && icon.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                   .save(QString::fromLocal8Bit(argv[4]), "PNG");
    } else {
        std::fputs("usage: make_install_files man OUT DATE | completion OUT | icon IN SIZE OUT\n",
                   stderr);
        return 2;
    }
    if (!ok)
        std::fprintf(stderr, "make_install_files: could not write %s\n", argv[argc - 1]);
    return ok ? 0 : 1;
}
