#pragma once

#include <QString>

// Pictures made at test time without holding them in memory: a PNG of any size is written row by
// row through zlib, so a file of 20000 x 20000 pixels costs a few hundred kilobytes of memory.
namespace TestImages {

// A PNG of width x height pixels, 8-bit grey or 8-bit RGB, every pixel `level`. False when the
// file cannot be written.
bool writeFlatPng(const QString& path, int width, int height, bool rgb = false, int level = 200);

} // namespace TestImages
