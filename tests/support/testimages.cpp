/*
 * Writes a PNG whose samples all have one value, chunk by chunk, with zlib supplying the
 * compression and the checksums. After the signature come the header, the compressed rows and the
 * end mark, each framed by putChunk(). One row and one output buffer are all the pixel data held,
 * so memory use does not grow with the height.
 */
#include "support/testimages.h"

#include <QByteArray>
#include <QFile>
#include <QtEndian>
#include <zlib.h>

namespace {

// PNG numbers are big-endian. The length counts the data alone while the checksum also covers the
// four type letters: for the 13-byte header the length is 13, but the CRC runs over 17 bytes.
void putChunk(QFile& file, const char* type, const QByteArray& data)
{
    uchar length[4];
    qToBigEndian<quint32>(static_cast<quint32>(data.size()), length);
    file.write(reinterpret_cast<const char*>(length), 4);
    QByteArray typed(type, 4);
    typed += data;
    file.write(typed);
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(typed.constData()), static_cast<uInt>(typed.size()));
    uchar crcBytes[4];
    qToBigEndian<quint32>(static_cast<quint32>(crc), crcBytes);
    file.write(reinterpret_cast<const char*>(crcBytes), 4);
}

} // namespace

namespace TestImages {

bool writeFlatPng(const QString& path, int width, int height, bool rgb, int level)
{
    if (width <= 0 || height <= 0)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write("\x89PNG\r\n\x1a\n", 8);
    // Two 4-byte sizes and five single bytes; the last three stay 0 for standard compression,
    // standard filtering and no interlacing.
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(width), reinterpret_cast<uchar*>(header.data()));
    qToBigEndian<quint32>(static_cast<quint32>(height), reinterpret_cast<uchar*>(header.data() + 4));
    header[8] = 8; // bit depth
    header[9] = rgb ? 2 : 0; // colour type: RGB or grey
    putChunk(file, "IHDR", header);

    // Each row: filter byte 0, then the samples.
    const int channels = rgb ? 3 : 1;
    // One row serves for the whole picture: a width of 100 in RGB takes 301 bytes. Only the low 8
    // bits of `level` are kept, so it should be 0 to 255.
    QByteArray row(1 + width * channels, static_cast<char>(level));
    row[0] = 0;
    z_stream stream {};
    if (deflateInit(&stream, Z_BEST_SPEED) != Z_OK)
        return false;
    QByteArray out(256 * 1024, '\0');
    bool ok = true;
    // Makes one turn more than there are rows; the extra one supplies no input and has deflate
    // finish the stream.
    for (int y = 0; y <= height && ok; ++y) {
        const bool last = y == height;
        stream.next_in = reinterpret_cast<Bytef*>(last ? nullptr : row.data());
        stream.avail_in = last ? 0 : static_cast<uInt>(row.size());
        int result = Z_OK;
        // A full buffer may mean that more output is waiting, so deflate is called again; the last
        // turn goes on until the stream's end. A repeat that finds nothing left reports
        // Z_BUF_ERROR, which is no failure here.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(out.data());
            stream.avail_out = static_cast<uInt>(out.size());
            result = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            if (result == Z_STREAM_ERROR) {
                ok = false;
                break;
            }
            const int produced = out.size() - static_cast<int>(stream.avail_out);
            // Deflate often holds a row back and produces nothing. The stream may be cut into IDAT
            // chunks at any point, because readers join them.
            if (produced > 0)
                putChunk(file, "IDAT", out.left(produced));
        } while (stream.avail_out == 0 || (last && result != Z_STREAM_END));
    }
    deflateEnd(&stream);
    putChunk(file, "IEND", QByteArray());
    // After a failure a partial file may remain, so the result counts, not the file's existence.
    return ok && file.error() == QFile::NoError;
}

} // namespace TestImages
