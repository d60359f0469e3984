#pragma once

#include <cstddef>
#include <cstdio>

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
void OpenStream(CatalogStream& stream, std::FILE* file); // sink: fwrite, then fflush at close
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

void PutBytes(CatalogStream& stream, const char* bytes, size_t count);
void PutLiteral(CatalogStream& stream, const char* text);
void PutNewline(CatalogStream& stream);
// A control word followed by a number in plain decimal, without a delimiter: "\fs" 22.
void PutControlNumber(CatalogStream& stream, const char* word, unsigned long long value);
