// Renders the manual (Markdown) into Pellandra.pdf at build time, with Qt
// alone. Usage: make_manual INPUT.md OUTPUT.pdf

#include <QFile>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QTextDocument>
#include <cstdio>

int main(int argc, char **argv)
{
    // Created first because laying out text for the PDF needs Qt's font system.
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: make_manual INPUT.md OUTPUT.pdf\n", stderr);
        return 2;
    }
    QFile input(QString::fromLocal8Bit(argv[1]));
    if (!input.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "make_manual: cannot read %s\n", argv[1]);
        return 1;
    }
    QTextDocument document;
    // The input file is read as UTF-8 Markdown.
    document.setMarkdown(QString::fromUtf8(input.readAll()));
    QPdfWriter pdf(QString::fromLocal8Bit(argv[2]));
    pdf.setTitle(QStringLiteral("Pellandra Manual"));
    pdf.setCreator(QStringLiteral("Pellandra"));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    // print lays the document out on A4 pages with 20 mm margins on every side.
    document.print(&pdf);
    return 0;
}
