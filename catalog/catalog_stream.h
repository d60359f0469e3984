#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>

// Buffered byte output of the catalogue. A newline is written as CR LF on every platform,
// as the C runtime's text mode does on Windows, so the bytes of a catalogue do not depend on
// the system that wrote it. The sink sees large blocks, never single bytes.
using StreamSink = bool (*)(void* context, const char* bytes, size_t count);

struct CatalogStream {
    StreamSink Sink;
    void* Context;
    size_t Used;
    bool Failed; // a sink call failed; later bytes are dropped
    char Buffer[1 << 16];
};

void OpenStream(CatalogStream& stream, StreamSink sink, void* context);
// The sink is fwrite; the file's own buffer is the caller's to flush (fclose reports it).
void OpenStream(CatalogStream& stream, std::FILE* file);
// Flushes the buffer. True when every byte reached the sink.
bool CloseStream(CatalogStream& stream);

void FlushStream(CatalogStream& stream);

// Makes room for n bytes (n at most the buffer's size) and returns where they go.
inline char* Reserve(CatalogStream& stream, size_t n) {
    if (sizeof stream.Buffer - stream.Used < n) {
        FlushStream(stream);
    }
    return stream.Buffer + stream.Used;
}

// Copies bytes that span several buffers' worth.
void PutLongBytes(CatalogStream& stream, const char* bytes, size_t count);

inline void PutBytes(CatalogStream& stream, const char* bytes, size_t count) {
    if (count > sizeof stream.Buffer - stream.Used) {
        PutLongBytes(stream, bytes, count);
        return;
    }
    std::memcpy(stream.Buffer + stream.Used, bytes, count);
    stream.Used += count;
}

// A string literal, its length known at compile time.
template <size_t N> inline void PutLiteral(CatalogStream& stream, const char (&text)[N]) {
    PutBytes(stream, text, N - 1);
}

inline void PutString(CatalogStream& stream, const char* text) {
    PutBytes(stream, text, std::strlen(text));
}

inline void PutNewline(CatalogStream& stream) {
    PutLiteral(stream, "\r\n");
}
// A number in plain decimal.
void PutNumber(CatalogStream& stream, unsigned long long value);
// A control word followed by a number in plain decimal, without a delimiter: "\fs" 22.
template <size_t N>
inline void PutControlNumber(CatalogStream& stream, const char (&word)[N],
                             unsigned long long value) {
    PutLiteral(stream, word);
    PutNumber(stream, value);
}
