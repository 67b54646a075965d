// File streams: one handle for plain files, archive members (a window of a
// larger file), gzip members and scrambled files.
//
// Reads follow one byte rule: a pushed-back byte first (not counted in the
// position again), then the gzip path, the scrambled reader or the file. The
// size limit bounds every source, so a member never delivers bytes past its
// end and the position (int32) can never overflow.
//
// Writes go straight to the stdio file. A failed write call sets write_error,
// and stream_close reports it together with a failed close, so a writer can
// tell a full disk from success (the one safe way to rewrite a file is
// stream_open_replace, in stream_replace.cpp).
#include "files/files_local.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

Stream *stream_alloc()
{
    return static_cast<Stream *>(malloc(sizeof(Stream)));
}

int stream_attach(Stream *s, FILE *f, int32_t base, int32_t size, int gzip, int scrambled, const char *name)
{
    s->file = f;
    s->base = base;
    s->size_limit = size;
    s->position = 0;
    s->pushed = -1;
    s->gzip = gzip ? 1 : 0;
    s->scrambled = scrambled ? 1 : 0;
    s->comp_size = 0;
    s->comp_consumed = 0;
    s->stream_end = 0;
    memset(&s->z, 0, sizeof s->z);
    s->read_ptr = s->out;
    s->scram = nullptr;
    s->crc = 0;
    s->read_error = 0;
    s->write_error = 0;
    s->replace_target = nullptr;
    s->replace_temp = nullptr;
    s->replace_synced = 0;

    if (s->scrambled) {
        s->scram = scram_open(f, size == STREAM_SIZE_UNLIMITED ? SCRAM_WHOLE_FILE : size, name);
        if (!s->scram) {
            fclose(f);
            return 0;
        }
    }
    if (s->gzip && !stream_gz_begin(s)) {
        if (s->scram)
            scram_close(s->scram);
        fclose(f);
        return 0;
    }
    return 1;
}

Stream *stream_open(const char *name, const char *mode)
{
    Stream *s = stream_alloc();
    if (!s)
        return nullptr;
    if (!stream_open_named(s, name, mode)) {
        free(s);
        return nullptr;
    }
    return s;
}

// Releases everything but the record; 0 when a write or the close failed.
static int stream_release(Stream *s)
{
    if (s->gzip)
        inflateEnd(&s->z);
    if (s->scram)
        scram_close(s->scram);
    int ok = !s->write_error && !ferror(s->file);
    if (fclose(s->file) != 0)
        ok = 0;
    return ok;
}

int stream_close(Stream *s)
{
    if (!s)
        return 0;
    if (s->replace_temp) {  // closed without a commit: the old file stays
        stream_abandon_replace(s);
        return 0;
    }
    int ok = stream_release(s);
    free(s->replace_target);  // a published stream's
    free(s);
    return ok;
}

// -------------------------------------------------------------- reading

// One byte from the source the flags choose, ignoring the pushed-back slot.
static int stream_read_byte(Stream *s)
{
    if (s->position >= s->size_limit)
        return -1;
    int c;
    if (s->gzip) {
        if (s->read_ptr < s->z.next_out) {
            c = *s->read_ptr++;
        } else {
            uint8_t b;
            if (stream_inflate_read(s, &b, 1) != 1)
                return -1;
            c = b;
        }
    } else if (s->scrambled) {
        uint8_t b;
        if (scram_read(s->scram, &b, 1) != 1) {
            if (scram_cut_short(s->scram))
                s->read_error = 1;
            return -1;
        }
        c = b;
    } else {
        c = getc_unlocked(s->file);  // a stream is never shared between threads
        if (c == EOF)
            return -1;
    }
    s->position++;
    return c;
}

int stream_getc(Stream *s)
{
    if (s->pushed >= 0) {
        int c = s->pushed;
        s->pushed = -1;
        return c;
    }
    return stream_read_byte(s);
}

char *stream_gets(Stream *s, char *buffer, int size)
{
    if (size < 2) {
        if (size == 1)
            buffer[0] = 0;
        return buffer;
    }
    int n = 0;
    while (n < size - 1) {
        int c = stream_getc(s);
        if (c < 0)
            break;
        buffer[n++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    buffer[n] = 0;
    return n ? buffer : nullptr;
}

int32_t stream_read(Stream *s, void *buffer, int32_t n)
{
    if (n <= 0)
        return 0;
    uint8_t *dst = static_cast<uint8_t *>(buffer);
    int32_t got = 0;
    if (s->pushed >= 0) {
        dst[got++] = static_cast<uint8_t>(s->pushed);
        s->pushed = -1;
    }
    int32_t want = n - got;
    if (want > s->size_limit - s->position)
        want = s->size_limit - s->position;
    if (want <= 0)
        return got;
    int32_t k;
    if (s->gzip)
        k = stream_inflate_read(s, dst + got, want);
    else if (s->scrambled) {
        k = scram_read(s->scram, dst + got, want);
        if (k < want && scram_cut_short(s->scram))
            s->read_error = 1;
    }
    else
        k = static_cast<int32_t>(fread(dst + got, 1, static_cast<size_t>(want), s->file));
    if (k < 0)
        k = 0;
    s->position += k;
    return got + k;
}

int stream_seek(Stream *s, int64_t offset)
{
    // A negative offset would reach data before the entry (another member).
    if (s->gzip || s->scrambled || offset < 0 || offset >= s->size_limit)
        return 0;
    s->pushed = -1;
    s->position = int32_t(offset);
    return fseek(s->file, static_cast<long>(s->base) + offset, SEEK_SET) == 0;
}

int stream_error(const Stream *s)
{
    return s->read_error || s->write_error;
}

int stream_write_errno(const Stream *s)
{
    return s->write_error;
}

FILE *stream_file(Stream *s)
{
    return s->file;
}

// -------------------------------------------------------------- writing

// Keeps the reason of the first failure, for the message that reports it.
static void note_write_error(Stream *s)
{
    if (!s->write_error)
        s->write_error = errno ? errno : EIO;
}

// Gzip and scrambled streams are read-only: a write would corrupt the file.
static int stream_writable(Stream *s)
{
    if (s->gzip || s->scrambled) {
        errno = EBADF;
        note_write_error(s);
        return 0;
    }
    return 1;
}

int stream_putc(Stream *s, int byte)
{
    if (!stream_writable(s))
        return 0;
    if (fputc(byte, s->file) == EOF) {
        note_write_error(s);
        return 0;
    }
    return 1;
}

int stream_puts(Stream *s, const char *text)
{
    if (!stream_writable(s))
        return EOF;
    int r = fputs(text, s->file);
    if (r == EOF)
        note_write_error(s);
    return r;
}

size_t stream_write(Stream *s, const void *buffer, size_t n)
{
    if (!stream_writable(s))
        return 0;
    size_t r = fwrite(buffer, 1, n, s->file);
    if (r < n)
        note_write_error(s);
    return r;
}

int stream_printf(Stream *s, const char *format, ...)
{
    if (!stream_writable(s))
        return -1;
    va_list ap;
    va_start(ap, format);
    int r = vfprintf(s->file, format, ap);
    va_end(ap);
    if (r < 0)
        note_write_error(s);
    return r;
}

int stream_flush(Stream *s)
{
    int r = fflush(s->file);
    if (r != 0)
        note_write_error(s);
    return r;
}
