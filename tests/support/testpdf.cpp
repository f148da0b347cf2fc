/*
 * Builds PDF files by two routes that share only the byte writer's style of reporting success as a
 * bool. One paints pages of a single size through Qt's PDF writer and reports what the painter
 * returns. The other joins PDF objects into a byte array, noting where each object starts, so that
 * it can append a matching cross-reference table and then store the bytes in one go.
 */
#include "support/testpdf.h"

#include <QFile>
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace TestPdf {

namespace {
const QColor kPageColors[] = {QColor(66, 133, 244), QColor(219, 68, 55), QColor(15, 157, 88),
    QColor(244, 160, 0), QColor(171, 71, 188)};
}

bool write(const QString& path, int pages, const QSizeF& pageSize, bool rich)
{
    QPdfWriter writer(path);
    writer.setResolution(72); // one painter unit = one point
    writer.setPageSize(QPageSize(pageSize, QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    const QRectF page(QPointF(0, 0), pageSize);
    for (int i = 0; i < pages; ++i) {
        // The writer opens with its first page ready, so a page break is needed only before later
        // ones; one at i = 0 would leave a blank page in front.
        if (i > 0)
            writer.newPage();
        // The divisor is the length of the colour table: page 6 (i = 5) takes index 0 and looks
        // like page 1 apart from its number.
        const QColor color = kPageColors[i % 5];
        painter.fillRect(page, Qt::white);
        painter.setPen(QPen(color, 6));
        painter.drawRect(page.adjusted(12, 12, -12, -12));
        QFont big;
        big.setPixelSize(int(pageSize.height() / 6));
        big.setBold(true);
        painter.setFont(big);
        painter.drawText(page.adjusted(0, pageSize.height() * 0.1, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
            QStringLiteral("Page %1").arg(i + 1));
        QFont body;
        body.setPixelSize(14);
        painter.setFont(body);
        painter.setPen(Qt::black);
        const int bodyLines = rich ? 3 : 6;
        for (int line = 0; line < bodyLines; ++line) {
            painter.drawText(QPointF(40, pageSize.height() * 0.45 + line * 22),
                QStringLiteral("Lesson %1, line %2: the quick brown fox jumps over the lazy dog.")
                    .arg(i + 1)
                    .arg(line + 1));
        }
        if (rich) {
            body.setPixelSize(9);
            painter.setFont(body);
            const double top = pageSize.height() * 0.62;
            // For 842 points of height, top is 522.04 and (842 - 30 - 522.04) / 7.5 gives 38
            // lines. On a very low page the value is zero or negative and the loop draws nothing.
            const int lines = qMin(40, int((pageSize.height() - 30 - top) / 7.5));
            for (int line = 0; line < lines; ++line) {
                painter.drawText(QPointF(40, top + line * 7.5),
                    QStringLiteral(
                        "%1. Reading practice: Whereas recognition of the inherent dignity and of the "
                        "equal and inalienable rights of all members")
                        .arg(line + 1));
            }
            painter.setBrush(QColor(color.red(), color.green(), color.blue(), 120));
            for (int k = 0; k < 12; ++k)
                painter.drawEllipse(QPointF(60 + k * 40, pageSize.height() * 0.38), 16, 16);
            // The painter keeps its brush across pages, so without this reset the next page's
            // frame would be drawn filled.
            painter.setBrush(Qt::NoBrush);
        }
    }
    return painter.end();
}

bool writeWithPageSizes(const QString& path, const QVector<QSizeF>& sizes)
{
    // Objects: 1 catalog, 2 page tree, then one page object per page.
    QByteArray pdf("%PDF-1.4\n");
    // Entry k holds the byte position of object k + 1, so each append must come directly before
    // that object's text is added.
    QVector<int> offsets;
    QByteArray kids;
    for (int i = 0; i < sizes.size(); ++i)
        kids += QByteArray::number(3 + i) + " 0 R ";
    offsets.append(pdf.size());
    pdf += "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n";
    offsets.append(pdf.size());
    pdf += "2 0 obj << /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(sizes.size())
        + " >> endobj\n";
    for (int i = 0; i < sizes.size(); ++i) {
        offsets.append(pdf.size());
        // Format 'f' with no decimals keeps large sizes free of an exponent (1e7 becomes 10000000)
        // and rounds fractions to whole points.
        pdf += QByteArray::number(3 + i) + " 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 "
            + QByteArray::number(sizes.at(i).width(), 'f', 0) + " "
            + QByteArray::number(sizes.at(i).height(), 'f', 0) + "] >> endobj\n";
    }
    const int xref = pdf.size();
    // The count is one above the number of objects because entry 0 heads the free list. Two pages
    // make four objects and a count of 5. Each entry must be exactly 20 bytes, including the space
    // before the line feed.
    pdf += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (int offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer << /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return writeBytes(path, pdf);
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

} // namespace TestPdf
