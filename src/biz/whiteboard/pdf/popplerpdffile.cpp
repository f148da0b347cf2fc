// The PDF renderer module: PdfFile on Poppler. Built as libnorvale-pdf.so and loaded by MaterialDoc
// on first use, so that only a process that opens courseware loads Poppler and its libraries.

#include "biz/whiteboard/pdffile.h"

#include <memory>
#include <poppler-qt5.h>

namespace {

class PopplerPdfFile : public PdfFile
{
public:
    explicit PopplerPdfFile(std::unique_ptr<Poppler::Document> document)
        : m_document(std::move(document))
    {
        m_document->setRenderHint(Poppler::Document::Antialiasing, true);
        m_document->setRenderHint(Poppler::Document::TextAntialiasing, true);
    }

    int pageCount() const override { return m_document->numPages(); }

    QSizeF pageSize(int page) const override
    {
        std::unique_ptr<Poppler::Page> pdfPage(m_document->page(page));
        return pdfPage ? pdfPage->pageSizeF() : QSizeF();
    }

    QImage renderPage(int page, double dpi) override
    {
        std::unique_ptr<Poppler::Page> pdfPage(m_document->page(page));
        return pdfPage ? pdfPage->renderToImage(dpi, dpi) : QImage();
    }

private:
    std::unique_ptr<Poppler::Document> m_document;
};

} // namespace

extern "C" Q_DECL_EXPORT PdfFile* norvale_pdf_open_v1(const QString& fileName, const QByteArray& password)
{
    std::unique_ptr<Poppler::Document> document(Poppler::Document::load(fileName, password, password));
    if (!document || document->isLocked())
        return nullptr;
    return new PopplerPdfFile(std::move(document));
}
