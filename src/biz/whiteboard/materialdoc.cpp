#include "biz/whiteboard/materialdoc.h"

#include "biz/whiteboard/pdffile.h"
#include "platform/modulelibrary.h"

#include <QFile>
#include <QtDebug>
#include <cmath>
#include <mutex>

namespace {
// Poppler's page sizes are in points (1/72 inch): at zoom 100 a page is rendered at 72 dpi.
constexpr double kPointsPerInch = 72.0;
// Pixels a rendered page may differ from its size in points times the zoom (rounding).
constexpr double kSizeTolerance = 2.0;

// The PDF renderer module's entry, loaded on the first call (from whichever thread opens a document
// first); null, logged once, when the module cannot be loaded.
PdfOpenFunction pdfOpenFunction()
{
    static std::once_flag once;
    static PdfOpenFunction function = nullptr;
    std::call_once(once, [] {
        QString error;
        function = reinterpret_cast<PdfOpenFunction>(
            ModuleLibrary::resolve(QString::fromLatin1(kPdfModuleName), kPdfOpenSymbol, &error));
        if (!function)
            qCritical().noquote() << QStringLiteral("the PDF renderer is not available: %1").arg(error);
    });
    return function;
}
} // namespace

MaterialDoc::MaterialDoc() = default;

MaterialDoc::~MaterialDoc() = default;

bool MaterialDoc::isPdfFormat(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(10);
    file.close();
    if (head.size() < 5 || !head.startsWith("%PDF-")) {
        qCritical().noquote() << QStringLiteral("The file of %1 is not PDF.").arg(path);
        return false;
    }
    qInfo().noquote() << QStringLiteral("The file of  %1 is PDF.").arg(path);
    return true;
}

bool MaterialDoc::openFile(const QString& fileName, const QString& password)
{
    if (fileName.isEmpty()) {
        qWarning("the variable of fileName is empty.");
        return false;
    }
    if (!isPdfFormat(fileName)) {
        qWarning().noquote() << QStringLiteral("the file of \"%1\" is not PDF format.").arg(fileName);
        return false;
    }
    // The new document is read before the old one is let go, so a file Poppler refuses keeps the
    // document that was open.
    const PdfOpenFunction open = pdfOpenFunction();
    if (!open) {
        qCritical().noquote()
            << QStringLiteral("the file of \"%1\" could not be opened: no PDF renderer.").arg(fileName);
        return false;
    }
    std::unique_ptr<PdfFile> document(open(fileName, password.toUtf8()));
    if (!document) {
        qCritical().noquote()
            << QStringLiteral("the file of \"%1\" could not be opened as PDF.").arg(fileName);
        return false;
    }

    QVector<QSizeF> sizes;
    const int count = document->pageCount();
    if (count > kMaxPageCount) {
        qCritical().noquote() << QStringLiteral("the file of \"%1\" has %2 pages, more than %3: refused.")
                                     .arg(fileName)
                                     .arg(count)
                                     .arg(kMaxPageCount);
        return false;
    }
    sizes.reserve(count > 0 ? count : 0);
    for (int i = 0; i < count; ++i)
        sizes.append(document->pageSize(i));
    close();
    m_document = std::move(document);
    m_pageSizes = sizes;
    m_fileName = fileName;
    m_isOpen = true;
    qInfo().noquote() << QStringLiteral("open pdf file:%1 pageCount:%2").arg(fileName).arg(count);
    return true;
}

void MaterialDoc::takeFrom(MaterialDoc& other)
{
    if (&other == this)
        return;
    close();
    m_document = std::move(other.m_document);
    m_pageSizes = std::move(other.m_pageSizes);
    m_fileName = other.m_fileName;
    m_isOpen = other.m_isOpen;
    other.close();
}

float MaterialDoc::boundedZoom(const QPair<float, float>& pageSize, float zoomPercent)
{
    const double width = pageSize.first;
    const double height = pageSize.second;
    if (!(width > 0.0) || !(height > 0.0) || !std::isfinite(width * height))
        return zoomPercent;
    const double scale = zoomPercent / 100.0;
    if (width * scale * height * scale <= static_cast<double>(kMaxRenderPixels))
        return zoomPercent;
    // A little below the exact bound, so that rounding to whole pixels stays inside the budget.
    const double bound = std::sqrt(static_cast<double>(kMaxRenderPixels) / (width * height)) * 99.9;
    return static_cast<float>(bound);
}

void MaterialDoc::close()
{
    m_document.reset();
    m_pageSizes.clear();
    m_fileName.clear();
    m_isOpen = false;
}

bool MaterialDoc::isOpen() const
{
    return m_isOpen;
}

QString MaterialDoc::fileName() const
{
    return m_fileName;
}

int MaterialDoc::pageCount() const
{
    return m_pageSizes.size();
}

QPair<float, float> MaterialDoc::pageSize(int page) const
{
    if (page < 0 || page >= m_pageSizes.size())
        return qMakePair(0.0f, 0.0f);
    const QSizeF& size = m_pageSizes.at(page);
    return qMakePair(static_cast<float>(size.width()), static_cast<float>(size.height()));
}

bool MaterialDoc::renderPage(int page, float zoomPercent, QImage& image)
{
    if (!m_document || page < 0 || page >= pageCount())
        return false;
    if (!std::isfinite(zoomPercent) || zoomPercent <= 0.0f)
        return false;
    const QSizeF expected = m_pageSizes.at(page) * (zoomPercent / 100.0);
    if (!(expected.width() * expected.height() <= static_cast<double>(kMaxRenderPixels))) {
        qCritical().noquote() << QStringLiteral(
            "render page refused, page:%1 zoom:%2 would take %3 x %4 pixels")
                                     .arg(page)
                                     .arg(zoomPercent)
                                     .arg(expected.width(), 0, 'f', 0)
                                     .arg(expected.height(), 0, 'f', 0);
        return false;
    }
    const double dpi = kPointsPerInch * zoomPercent / 100.0;
    QImage rendered = m_document->renderPage(page, dpi);
    // Poppler answers a page too large to allocate with a stand-in image of a pixel or so: only an
    // image of the page's size at this zoom is a rendered page.
    if (rendered.isNull() || qAbs(rendered.width() - expected.width()) > kSizeTolerance
        || qAbs(rendered.height() - expected.height()) > kSizeTolerance) {
        qCritical().noquote()
            << QStringLiteral("render page failed, page:%1 zoom:%2").arg(page).arg(zoomPercent);
        return false;
    }
    image = rendered;
    return true;
}
