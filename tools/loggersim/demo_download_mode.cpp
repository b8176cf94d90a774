// demo-download-mode: chooses the safe (byte) or fast (block) download in an application
// folder's setup file, as the setup dialog's download mode does.
//
//   demo-download-mode FOLDER byte|block

#include "core/records.h"
#include "core/setupfile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QString>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[2], "byte") != 0 && std::strcmp(argv[2], "block") != 0)) {
        std::fputs("usage: demo-download-mode FOLDER byte|block\n", stderr);
        return 2;
    }
    const QString path = QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("Tez.Cfg"));
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "demo-download-mode: cannot read %s\n", qPrintable(path));
        return 1;
    }
    const QByteArray bytes = in.readAll();
    in.close();
    tez::SetupRecord setup;
    if (!tez::SetupFromBytes(bytes, setup)) {
        std::fprintf(stderr, "demo-download-mode: %s is not a whole setup record\n",
                     qPrintable(path));
        return 1;
    }
    const bool block = std::strcmp(argv[2], "block") == 0;
    // The two elements are the two options of the setup dialog: one of them is set.
    setup.DownloadMode[0] = block ? tez::False : tez::True;
    setup.DownloadMode[1] = block ? tez::True : tez::False;
    QByteArray out = tez::SetupToBytes(setup);
    out.append(bytes.mid(out.size())); // anything after the record stays as it was
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit()) {
        std::fprintf(stderr, "demo-download-mode: cannot write %s\n", qPrintable(path));
        return 1;
    }
    return 0;
}
