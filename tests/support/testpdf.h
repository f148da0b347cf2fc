#pragma once

#include <QSizeF>
#include <QString>
#include <QVector>

// Writes small courseware PDFs at test time (Qt's own PDF writer), so no binary test file is
// committed. Needs a QGuiApplication.
namespace TestPdf {

// A document of `pages` pages of `pageSize` points (A4 portrait by default). Each page shows its
// number in large type in a page colour of its own, a frame and a few lines of text; with `rich`
// set every page also carries a dense text block and figures, like a real lesson page.
bool write(const QString& path, int pages, const QSizeF& pageSize = QSizeF(595, 842), bool rich = false);

// A hand-made PDF of empty pages of the given sizes in points (a page of 1e7 x 1e7 points is too
// large to render).
bool writeWithPageSizes(const QString& path, const QVector<QSizeF>& sizes);

// Writes raw bytes (for the format check: "%PDF", "%PDF-", garbage).
bool writeBytes(const QString& path, const QByteArray& bytes);

} // namespace TestPdf
