/*
 * Collects output in the stream's buffer and passes it to the sink in blocks. A stream is opened,
 * written and then closed; bytes still buffered reach the sink only at a flush or the close. A
 * failed sink call sets Failed, which stops further sink calls until the stream is opened again
 * and makes CloseStream return false.
 */
#include "catalog/catalog_stream.h"

#include <cstring>

namespace {

bool WriteToFile(void* context, const char* bytes, size_t count) {
    return std::fwrite(bytes, 1, count, static_cast<std::FILE*>(context)) == count;
}

} // namespace

void OpenStream(CatalogStream& stream, StreamSink sink, void* context) {
    stream.Sink = sink;
    stream.Context = context;
    stream.Used = 0;
    stream.Failed = false;
}

void OpenStream(CatalogStream& stream, std::FILE* file) {
    OpenStream(stream, WriteToFile, file);
}

void FlushStream(CatalogStream& stream) {
    if (stream.Used > 0 && !stream.Failed) {
        stream.Failed = !stream.Sink(stream.Context, stream.Buffer, stream.Used);
    }
    // Emptied even after a failure, so writers still find room and the loop in PutLongBytes ends.
    stream.Used = 0;
}

bool CloseStream(CatalogStream& stream) {
    FlushStream(stream);
    return !stream.Failed;
}

void PutLongBytes(CatalogStream& stream, const char* bytes, size_t count) {
    while (count > 0) {
        size_t room = sizeof stream.Buffer - stream.Used;
        if (room == 0) {
            FlushStream(stream);
            room = sizeof stream.Buffer;
        }
        const size_t n = count < room ? count : room;
        std::memcpy(stream.Buffer + stream.Used, bytes, n);
        stream.Used += n;
        bytes += n;
        count -= n;
    }
}

void PutNumber(CatalogStream& stream, unsigned long long value) {
    // Enough for the largest 64-bit value, 18446744073709551615.
    char digits[20];
    size_t n = 0;
    // Digits come out last first (932 gives 2, 3, 9) and are reversed below; testing at the end
    // lets 0 yield one digit.
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    char* out = Reserve(stream, n);
    for (size_t i = 0; i < n; ++i) {
        out[i] = digits[n - 1 - i];
    }
    stream.Used += n;
}
