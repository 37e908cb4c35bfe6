// manual_pdf MANUAL.md MANUAL.pdf: sets the manual's Markdown as a PDF of A4 pages, at build time.

#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: manual_pdf MANUAL.md MANUAL.pdf\n");
        return 2;
    }
    QFile source(QFile::decodeName(argv[1]));
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "manual_pdf: cannot read %s\n", argv[1]);
        return 1;
    }
    QTextDocument document;
    document.setDefaultStyleSheet("table { border-collapse: collapse; } td, th { padding: 3px 8px; }");
    QFont font("DejaVu Sans", 10);
    document.setDefaultFont(font);
    document.setMarkdown(QString::fromUtf8(source.readAll()));

    const QString target = QFile::decodeName(argv[2]);
    QPdfWriter writer(target + ".part");
    writer.setTitle("Korvane Vell");
    writer.setCreator("Korvane Vell");
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter));
    document.print(&writer);
    QFile::remove(target);
    if (!QFile::rename(target + ".part", target)) {
        std::fprintf(stderr, "manual_pdf: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
