#pragma once

#include <QImage>
#include <QPair>
#include <QSizeF>
#include <QString>
#include <QVector>
#include <memory>

class PdfFile;

// The lesson's courseware: one PDF file from the local disk, rendered page by page through Poppler
// in the PDF renderer module (PdfFile), which the first document opened loads.
// An object is used on one thread at a time; the board keeps one for its own questions (page count
// and sizes) and its background renderers each open their own (see PageRenderCache).
class MaterialDoc
{
public:
    MaterialDoc();
    virtual ~MaterialDoc();
    MaterialDoc(const MaterialDoc&) = delete;
    MaterialDoc& operator=(const MaterialDoc&) = delete;

    // Courseware beyond this many pages is refused: reading the sizes of a million pages takes
    // gigabytes, and no lesson has them.
    static constexpr int kMaxPageCount = 2000;
    // No page is rendered into more pixels than this (25 megapixels, 100 MB as 32-bit pixels),
    // whatever size the document gives its pages; the board draws a page at its own size.
    static constexpr qint64 kMaxRenderPixels = 25 * 1000 * 1000;

    // Opens fileName with the password (empty for none). A name that is empty, a file that does not
    // begin with "%PDF-", a file that Poppler cannot read and one of more than kMaxPageCount pages
    // are refused, as is every file while the PDF renderer module cannot be loaded (logged); the
    // document open until then stays open. Reads every page's size: a caller
    // on the GUI thread opens its documents through MaterialDocLoader.
    bool openFile(const QString& fileName, const QString& password);
    // Takes over other's open document (or its being closed); other is left closed.
    void takeFrom(MaterialDoc& other);
    // The zoom, at most zoomPercent, at which a page of pageSize (points) renders into no more than
    // kMaxRenderPixels; zoomPercent itself for a page without size.
    static float boundedZoom(const QPair<float, float>& pageSize, float zoomPercent);
    // True when the file's first five bytes are "%PDF-".
    static bool isPdfFormat(const QString& path);
    void close();
    bool isOpen() const;
    // The file of the open document (empty when none).
    QString fileName() const;

    int pageCount() const;
    // Width and height of the page in points at zoom 100 (so a page rendered at zoom z is about
    // size * z / 100 pixels); (0, 0) for a page the document does not have.
    QPair<float, float> pageSize(int page) const;
    // Renders the page at the zoom (percent) into image; false, with image unchanged, for a page out
    // of range, a zoom that is not a positive number, a page that would take more than
    // kMaxRenderPixels at that zoom (nothing is allocated then), or a render that fails.
    bool renderPage(int page, float zoomPercent, QImage& image);

private:
    std::unique_ptr<PdfFile> m_document;
    QVector<QSizeF> m_pageSizes; // read once at open, so size questions never touch Poppler
    QString m_fileName;
    bool m_isOpen = false;
};
