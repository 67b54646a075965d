// Files and common services: the core services every module leans on
// (growable arrays, fatal allocation, the message log, the string pool, the
// heap sort), digests and random numbers, scrambled files, the data folders
// and file index with ".saf" archives, file streams over plain, gzip and
// scrambled files, the stream scanner, and UDP sockets.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// ================================================================ core services

// A growable array: elements back to back, copied in and out by value.
// Starts with room for 16 and doubles when full.
struct GrowArray {
    void *data;
    int32_t capacity;   // elements data has room for
    int32_t count;      // elements in use
    int32_t elem_size;  // bytes per element
};
void grow_array_init(GrowArray *a, int32_t elem_size);
void *grow_array_at(const GrowArray *a, int32_t i);            // null when i is out of range
int grow_array_append(GrowArray *a, const void *element);     // 1; growth failure is fatal
void grow_array_remove(GrowArray *a, int32_t i);               // keeps the order of the rest
void grow_array_free(GrowArray *a);                            // back to all zero

// Never returns null: out of memory closes audio and the window, shows
// "Error" / "Out of virtual memory" and exits with status 1.
void *mem_alloc_or_die(size_t size);
void *mem_realloc_or_die(void *block, size_t size);
char *mem_strdup_or_die(const char *text);
[[noreturn]] void mem_fatal_out_of_memory();

// The message log: every user-visible status line goes through msg_print,
// which writes it to the platform log and keeps it in a ring for the HUD and
// the console.
constexpr int MSG_LOG_LINES = 1000;
constexpr int MSG_LINE_SIZE = 128;
extern char g_msg_lines[MSG_LOG_LINES][MSG_LINE_SIZE];
extern int32_t g_msg_head;        // line the next message overwrites
extern int32_t g_msg_visible;     // newest lines shown on screen
extern double g_msg_hide_time;    // game time at which the oldest shown line goes
void msg_print(const char *text);
void msg_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));  // formats, then msg_print
void msg_clear();                 // start-up: empties every line

// Long-lived strings: one copy per distinct text, never changed or freed.
const char *str_pool_intern(const char *text);

// In-place heap sort, ascending; compare(a, b) > 0 when a sorts after b.
void sort_heap(void *base, int32_t count, int32_t elem_size, int (*compare)(const void *a, const void *b));

// name without its final suffix, followed by replacement (caller frees);
// null when name does not end in suffix.
char *str_replace_suffix(const char *name, const char *suffix, const char *replacement);

// ================================================================ digests and random numbers

struct Rmd160Context {
    uint32_t state[5];
    uint8_t digest[20];          // written by rmd160_final
    uint32_t count_low, count_high;
    uint8_t block[64];
    int32_t fill;
};
void rmd160_init(Rmd160Context *ctx);
void rmd160_update(Rmd160Context *ctx, const void *bytes, int32_t n);  // n <= 0 adds nothing
void rmd160_final(Rmd160Context *ctx);
int rmd160_hex_equals(const char *hex40, const uint8_t digest[20]);      // either case
void rmd160_digest(const void *bytes, size_t n, uint8_t out[20]);       // one call
void rmd160_hex(const uint8_t digest[20], char out[41]);                 // lower case

struct MtState {
    uint32_t words[624];
    int32_t index;
};
extern MtState g_mt;               // all zero before the first mt_seed
void mt_seed(uint32_t seed);
uint32_t mt_next();

// ================================================================ scrambled files

struct Aes256Context {
    uint8_t key[32];       // working key, expanded on the fly
    uint8_t enckey[32];    // the cipher key
    uint8_t deckey[32];    // last 32 bytes of the key schedule
};
void aes_init(Aes256Context *ctx, const uint8_t key[32]);
void aes_encrypt_block(Aes256Context *ctx, uint8_t block[16]);
void aes_decrypt_block(Aes256Context *ctx, uint8_t block[16]);
void aes_done(Aes256Context *ctx);     // wipes all of it

// Reads the plain bytes of a ".scram" file. The reader never reads the file
// past `available` bytes from where it starts (an archive member's end).
struct ScramReader;
ScramReader *scram_open(FILE *file, int64_t available);   // null: not a scrambled file
int32_t scram_read(ScramReader *r, void *buffer, int32_t n);  // 0 at the end
void scram_close(ScramReader *r);                         // does not close the file
// Writes payload as a scrambled file (our data tool and tests); 1 or 0.
int scram_write(FILE *out, const void *payload, size_t n);

// ================================================================ data folders and file index

// One known file: a loose file below a search folder or a ".saf" member.
struct FileIndexEntry {
    char *path;      // file to open (the archive, for a member)
    char *name;      // name relative to its search folder, or the member name
    int32_t offset;  // data offset in the file (0 for a loose file)
    int32_t size;    // bytes of data
    int32_t source;  // 0, 1 for the search folders; then one per archive
};
extern GrowArray g_file_index;         // of FileIndexEntry, sorted by file_index_compare
extern int32_t g_file_index_built;
extern const char **g_file_names;      // distinct names, null-terminated

const char *file_search_folder(int i);               // ends in '/'; null when i is out of range
char *file_path_join(const char *a, const char *b);  // caller frees; null when either is null
int file_make_folders(const char *path);             // every folder before each '/'
int file_index_build();
int file_index_compare(const void *a, const void *b);
int32_t file_index_find(const GrowArray *index, const char *key);  // first equal name, or -1
void file_index_scan_folder(const char *folder, int prefix_length, int source);
int file_rename(const char *from, const char *to);
const char *const *file_list_names();
int file_index_entry_text(int32_t i, char *buffer, size_t size);
int file_find_game_data();           // 1 when a search folder holds the expected "zzzz.saf"
void file_open_home_folder();
void mem_tune_working_set();
// 1 when a data name from outside the program is safe to look up: no ".."
// component, not absolute, no backslash. Logs a line when it refuses.
int file_name_is_safe(const char *name);
// The expected digest of the first MiB of "zzzz.saf", as 40 hex digits.
extern const char g_game_data_digest[41];

// ================================================================ file streams

// One open file: plain, a member of a ".saf" archive, gzip or scrambled.
struct Stream;
[[nodiscard]] Stream *stream_open(const char *name, const char *mode);  // "rb" or "wb"; '@' for data names
int stream_close(Stream *s);     // 0 when a write or the close failed
int stream_getc(Stream *s);      // 0..255, or -1 at the end
char *stream_gets(Stream *s, char *buffer, int size);
int32_t stream_read(Stream *s, void *buffer, int32_t n);
int stream_seek(Stream *s, int32_t offset);  // plain streams only
int stream_putc(Stream *s, int byte);
int stream_puts(Stream *s, const char *text);
size_t stream_write(Stream *s, const void *buffer, size_t n);
int stream_printf(Stream *s, const char *format, ...) __attribute__((format(printf, 2, 3)));
int stream_flush(Stream *s);
FILE *stream_file(Stream *s);
int stream_error(const Stream *s);  // 1 once a read found damaged data or a write failed

// Rewriting a file safely: writes go to a temporary beside the file, and
// the commit renames it over the old one, so a failed write never leaves a
// half-written file. Every file the game rewrites goes through these.
[[nodiscard]] Stream *stream_open_replace(const char *name);
int stream_commit_replace(Stream *s);   // closes; 1 when the file now holds what was written
void stream_abandon_replace(Stream *s); // closes and removes the temporary

// ================================================================ stream scanner

// scanf over a stream with the program's own rules: returns the number of
// assignments, or -1 when the input ends before the first one or a literal
// character does not match.
int stream_scanf(Stream *s, const char *format, ...);
