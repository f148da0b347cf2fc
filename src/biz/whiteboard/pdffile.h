#pragma once

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>

// One PDF file opened by the PDF renderer module (libnorvale-pdf.so, biz/whiteboard/pdf/), which
// alone links Poppler: MaterialDoc loads it on the first document it opens. An object is used on
// one thread at a time.
class PdfFile
{
public:
    virtual ~PdfFile() = default;
    virtual int pageCount() const = 0;
    // The page's width and height in points; an empty size for a page that cannot be read.
    virtual QSizeF pageSize(int page) const = 0;
    // The page rendered at dpi (both directions); a null image when the render fails.
    virtual QImage renderPage(int page, double dpi) = 0;
};

// The module's entry: opens fileName with password (empty for none). Null when the file cannot be
// read as PDF or is locked. The caller owns the object and deletes it through PdfFile.
using PdfOpenFunction = PdfFile* (*)(const QString& fileName, const QByteArray& password);
// The module's name and its entry's symbol; the number in the symbol changes with PdfFile.
constexpr const char* kPdfModuleName = "norvale-pdf";
constexpr const char* kPdfOpenSymbol = "norvale_pdf_open_v1";
