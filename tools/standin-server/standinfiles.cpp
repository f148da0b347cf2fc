/*
 * Builds the PDF, WAV and PNG bytes in memory and loads the ready-made lesson media from Qt
 * resources. The PDF and WAV are assembled by hand, so their length fields and offsets must agree
 * exactly with the bytes appended. The pictures are painted on a QImage and then go through one
 * shared encoder. The functions share no mutable state and hand their result back as a QByteArray
 * or, for the lesson media, a struct of them with the lengths as text. The resources must be
 * registered before the first one is opened.
 */
#include "standin-server/standinfiles.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>
#include <cmath>

namespace {

// RIFF fields are little-endian, so the bytes are converted explicitly instead of copying the
// host's representation.
void putU16(QByteArray& out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void putU32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void setU32(QByteArray& out, int offset, quint32 value)
{
    qToLittleEndian(value, out.data() + offset);
}

// Latin-1 text inside a PDF string literal.
QByteArray pdfText(const QString& text)
{
    QByteArray escaped;
    for (const char c : text.toLatin1()) {
        // Parentheses delimit a PDF string and the backslash escapes, so each gets a backslash in
        // front: "a(b" becomes "a\(b".
        if (c == '(' || c == ')' || c == '\\')
            escaped.append('\\');
        escaped.append(c);
    }
    return escaped;
}

// A negative quality keeps the writer's default. A failed write yields an empty array, which the
// picture functions pass on to their caller.
QByteArray encodeImage(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    if (!writer.write(image))
        return QByteArray();
    return bytes;
}

} // namespace

namespace StandInFiles {

QByteArray coursewarePdf(const QString& title, int pageCount)
{
    // Zero or a negative count still gives a document with one page.
    pageCount = qMax(1, pageCount);
    QList<QByteArray> objects; // object n is objects[n - 1]
    objects.append("<< /Type /Catalog /Pages 2 0 R >>");
    QByteArray kids;
    // Objects 1 to 3 are the catalog, the page tree and the font. Each page then takes two
    // numbers, itself and its contents: the third page (index 2) is object 8 with contents 9. The
    // appends below must keep this order, or the references point at the wrong objects.
    const int firstPage = 4;
    for (int page = 0; page < pageCount; ++page)
        kids += QByteArray::number(firstPage + page * 2) + " 0 R ";
    objects.append(
        "<< /Type /Pages /Kids [" + kids.trimmed() + "] /Count " + QByteArray::number(pageCount) + " >>");
    objects.append("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (int page = 0; page < pageCount; ++page) {
        const int contentsObject = firstPage + page * 2 + 1;
        objects.append(
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1024 768] /Resources << /Font << /F1 3 0 R >> >> "
            "/Contents "
            + QByteArray::number(contentsObject) + " 0 R >>");
        // PDF coordinates start at the bottom left, so y 640 is near the top of the 768 high page.
        // The black set in the first text block outlasts its ET and also colours the page number;
        // the text position does not, so the second Td counts from the origin again.
        const QByteArray stream = "0.93 0.96 1 rg 0 0 1024 768 re f 0.2 0.3 0.6 rg 64 600 896 6 re f "
                                  "BT /F1 44 Tf 0 0 0 rg 72 640 Td ("
            + pdfText(title) + ") Tj ET BT /F1 32 Tf 72 520 Td ("
            + pdfText(QStringLiteral("Page %1").arg(page + 1)) + ") Tj ET";
        // Length counts the stream after escaping, without the line breaks that surround it.
        objects.append(
            "<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream + "\nendstream");
    }

    QByteArray pdf = "%PDF-1.4\n";
    QList<int> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so it points at the object's number; the first is
        // 9, the length of the header line.
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const int xrefOffset = pdf.size();
    // Entry 0 heads the free list, hence one entry more than there are objects: a single page
    // makes 5 objects and 6 entries. Every entry must be exactly 20 bytes, which is why a space
    // precedes the newline.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const int offset : qAsConst(offsets))
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xrefOffset) + "\n%%EOF\n";
    return pdf;
}

QByteArray toneWav(int milliseconds, int frequencyHz)
{
    const int sampleRate = 16000;
    // 500 ms give 8000 samples, or 16000 data bytes. A negative length counts as 0 and leaves just
    // the 44 byte header.
    const int samples = qMax(0, milliseconds) * sampleRate / 1000;
    QByteArray wav;
    wav += "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus two bytes per sample.
    putU32(wav, 36 + samples * 2);
    wav += "WAVEfmt ";
    putU32(wav, 16);
    putU16(wav, 1); // PCM
    putU16(wav, 1); // mono
    putU32(wav, sampleRate);
    putU32(wav, sampleRate * 2);
    putU16(wav, 2);
    putU16(wav, 16);
    wav += "data";
    putU32(wav, samples * 2);
    for (int i = 0; i < samples; ++i) {
        const double value = std::sin(2.0 * M_PI * frequencyHz * i / sampleRate) * 8000.0;
        // Goes through qint16 first because converting a negative double straight to an unsigned
        // type is undefined. The peak of 8000 fits easily.
        putU16(wav, static_cast<quint16>(static_cast<qint16>(value)));
    }
    return wav;
}

QByteArray bannerPng(const QColor& from, const QColor& to, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 40));
    // Both radii derive from the height, so the shapes stay round on a wide banner; what reaches
    // past the edges is cut off.
    painter.drawEllipse(QPointF(width * 0.12, height * 0.2), height * 0.9, height * 0.9);
    painter.drawEllipse(QPointF(width * 0.85, height * 0.95), height * 0.7, height * 0.7);
    painter.setBrush(QColor(255, 255, 255, 25));
    painter.drawEllipse(QPointF(width * 0.55, -height * 0.1), height * 0.5, height * 0.5);
    // Five stars across the middle, growing towards the centre.
    painter.setBrush(QColor(255, 255, 255, 220));
    for (int i = 0; i < 5; ++i) {
        // The outer radii come to 0.12, 0.16, 0.20, 0.16 and 0.12 of the height.
        const double r = height * (0.12 + 0.04 * (2 - std::abs(i - 2)));
        const QPointF centre(width * (0.3 + 0.1 * i), height * 0.5);
        QPainterPath star;
        for (int k = 0; k < 10; ++k) {
            // Starts straight up, as y grows downwards, and turns 36 degrees per point,
            // alternating between tip and notch.
            const double angle = -M_PI / 2 + k * M_PI / 5;
            const double radius = k % 2 == 0 ? r : r * 0.45;
            const QPointF point(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
            if (k == 0)
                star.moveTo(point);
            else
                star.lineTo(point);
        }
        star.closeSubpath();
        painter.drawPath(star);
    }
    painter.end();
    return encodeImage(image, "PNG");
}

QByteArray coverPng(const QColor& from, const QColor& to, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, height);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    // An open book on the upper half, a ribbon below it.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 230));
    const QRectF book(width * 0.3, height * 0.14, width * 0.4, height * 0.4);
    QPainterPath left;
    left.moveTo(book.center().x() - 2, book.top() + book.height() * 0.12);
    left.quadTo(book.left() + book.width() * 0.2, book.top() - book.height() * 0.05, book.left(),
        book.top() + book.height() * 0.1);
    left.lineTo(book.left(), book.bottom());
    left.quadTo(book.left() + book.width() * 0.2, book.bottom() - book.height() * 0.15, book.center().x() - 2,
        book.bottom());
    left.closeSubpath();
    painter.drawPath(left);
    // Maps x to 2 * centre - x: at width 300 the centre is 150, so the outer edge at 90 lands on
    // 210. Each page stops 2 pixels short of the centre, leaving a 4 pixel spine.
    QTransform mirror;
    mirror.translate(book.center().x() * 2, 0);
    mirror.scale(-1, 1);
    painter.drawPath(mirror.map(left));
    // Three lines of "text" on the right page.
    painter.setBrush(QColor(52, 110, 190, 120));
    for (int i = 0; i < 3; ++i)
        painter.drawRoundedRect(
            QRectF(book.center().x() + book.width() * 0.1, book.top() + book.height() * (0.3 + 0.18 * i),
                book.width() * 0.3, height * 0.025),
            2, 2);
    // A ribbon along the bottom.
    painter.setBrush(QColor(255, 200, 90));
    painter.drawRoundedRect(QRectF(width * 0.2, height * 0.68, width * 0.6, height * 0.12), 6, 6);
    painter.end();
    return encodeImage(image, "PNG");
}

QByteArray avatarPng(const QColor& colour, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the corners outside the disc are never painted.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(0, 0, size, size));
    QPainterPath disc;
    disc.addEllipse(QRectF(0, 0, size, size));
    // The shoulders' ellipse reaches down to 1.28 times the size, so the clip trims it to the
    // disc's edge.
    painter.setClipPath(disc);
    painter.setBrush(QColor(255, 255, 255, 235));
    painter.drawEllipse(QPointF(size * 0.5, size * 0.4), size * 0.18, size * 0.18);
    painter.drawEllipse(QPointF(size * 0.5, size * 0.98), size * 0.34, size * 0.3);
    painter.end();
    return encodeImage(image, "PNG");
}

} // namespace StandInFiles

namespace {
// A missing resource ends the process through qFatal, so callers need not handle that case.
QByteArray compiledInMedia(const QString& name)
{
    QFile file(QStringLiteral(":/standin-media/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("the stand-in's media file %s is not compiled in", qUtf8Printable(name));
    return file.readAll();
}
} // namespace

// Q_INIT_RESOURCE must not be used inside a namespace, hence this function at file scope. It
// registers resources that a linker could otherwise drop from a static library.
static void initStandInMedia()
{
    Q_INIT_RESOURCE(standinmedia);
}

StandInFiles::LessonMedia StandInFiles::lessonMedia()
{
    initStandInMedia();
    LessonMedia media;
    media.video = compiledInMedia(QStringLiteral("lesson-video.webm"));
    media.song = compiledInMedia(QStringLiteral("lesson-song.ogg"));
    // Broken JSON or a missing name leaves the length empty, and so does a number, since
    // toString() converts only JSON strings.
    const QJsonObject seconds
        = QJsonDocument::fromJson(compiledInMedia(QStringLiteral("media.json"))).object();
    media.videoSeconds = seconds.value(QStringLiteral("lesson-video.webm")).toString();
    media.songSeconds = seconds.value(QStringLiteral("lesson-song.ogg")).toString();
    return media;
}
