// Inside the file layer: the stream record and the calls the openers, the
// readers and the scanner share. Other modules include files/files.h only.
#pragma once
#include "files/files.h"

#include <cstdarg>
#include <zlib.h>

// ================================================================ file streams

constexpr int32_t STREAM_SIZE_UNLIMITED = 0x7FFFFFFF;  // size limit of a whole file
constexpr int STREAM_GZ_BLOCK = 16384;                 // compressed bytes read at a time
constexpr int STREAM_GZ_WINDOW = 1024;                 // decompressed bytes held for delivery

struct Stream {
    FILE *file;
    int32_t base;           // offset of the entry's data in file (0 for a whole file)
    int32_t size_limit;     // bytes the entry may deliver; STREAM_SIZE_UNLIMITED for a whole
                            // file and for every gzip stream once its header has been read
    int32_t position;       // bytes delivered since the open (decompressed ones for gzip)
    int32_t pushed;         // one byte read ahead and not yet delivered, -1 when none
    int32_t gzip;           // 1: the data is a gzip member
    int32_t scrambled;      // 1: the bytes come through scram
    int32_t comp_size;      // gzip: compressed bytes that belong to the entry
    int32_t comp_consumed;  // gzip: compressed bytes read so far
    int32_t stream_end;     // gzip: 1 once no more output will come (end, damage or truncation)
    z_stream z;             // gzip: raw inflate
    uint8_t in[STREAM_GZ_BLOCK];
    uint8_t out[STREAM_GZ_WINDOW];  // undelivered bytes lie from read_ptr to z.next_out
    uint8_t *read_ptr;
    ScramReader *scram;     // scrambled only
    uint32_t crc;           // gzip: CRC-32 of everything inflated so far
    int32_t read_error;     // 1 once a read found damaged or truncated data
    int32_t write_error;    // the errno of the first write call that failed (EIO when it gave
                            // none); 0 while none did
    char *replace_target;   // stream_open_replace: the file the commit renames over (owned)
    char *replace_temp;     // stream_open_replace: the temporary being written (owned)
    int32_t replace_synced; // stream_finish_replace: the temporary is flushed and synced
};

// A record for stream_attach, or null when the heap has no room; free() it
// when the attach fails, stream_close otherwise.
Stream *stream_alloc();

// Fills s for reading or writing f, which stands at the entry's first byte:
// base and size as in Stream, position 0, nothing pushed back. A scrambled
// entry starts its reader with scram_open(f, size); a gzip entry reads its
// header with stream_gz_begin. On failure closes whatever was started, the
// FILE included, and returns 0; s is then left for the caller to free.
// name (for messages only) is the file or member being opened.
int stream_attach(Stream *s, FILE *f, int32_t base, int32_t size, int gzip, int scrambled,
                  const char *name = nullptr);

// The gzip path. stream_gz_begin: 1 when the header is whole and valid and
// inflate has started, else 0 (nothing is left to release but the file).
int stream_gz_begin(Stream *s);
// Up to n decompressed bytes into buffer; fewer only at the end. Damage,
// truncation or a trailer that does not match the data sets read_error.
int32_t stream_inflate_read(Stream *s, void *buffer, int32_t n);

// The replace helper's own names. A temporary is REPLACE_TEMP_PREFIX + the
// writer's process id + "-" + the target's name + REPLACE_TEMP_SUFFIX, in
// the target's folder; the journal of a group commit is REPLACE_JOURNAL in
// the group's folder.
constexpr const char *REPLACE_TEMP_PREFIX = ".rutvane-";
constexpr const char *REPLACE_TEMP_SUFFIX = ".partial";
constexpr const char *REPLACE_JOURNAL = ".rutvane-journal";
// A temporary whose target ends so is a demo's: whole up to its last
// block, so what a game that ended left of it is kept, never removed.
constexpr const char *REPLACE_KEPT_SUFFIX = ".rvdemo";
constexpr int32_t REPLACE_GROUP_MAX = 32;    // files one journal names
constexpr size_t REPLACE_LEAF_MAX = 200;     // longest file name a journal names

// Syncs the folder that holds path (a path ending in '/' is that folder).
void replace_sync_folder(const char *path);
void replace_free(Stream *s);  // the record and its names; the file is closed already
// stream_open_replace and stream_commit_replace without their message, for
// a writer that reports in words of its own (the group's journal): target
// is a resolved path; on failure *error is the errno and nothing is said.
Stream *replace_open_path(const char *target, int *error);
int replace_close(Stream *s, int *error);  // takes s; 1 when renamed over the target
// 1 when leaf (a name in a folder) is one of the helper's temporaries: *pid
// is its writer, and the target's name is the len bytes at *target.
int replace_temp_parse(const char *leaf, long *pid, const char **target, size_t *len);
// 1 when what process pid left may be finished or removed: no such process
// runs, or it is this one (whose own writes never overlap a sweep or a load).
int replace_pid_is_gone(long pid);

// A journal as read back: the writer and the names of the group's targets.
struct ReplaceJournal {
    long pid;
    int32_t count;
    char targets[REPLACE_GROUP_MAX][REPLACE_LEAF_MAX + 1];
};
// Reads folder's journal (folder ends in '/'); 1 when one is there and whole.
int replace_journal_read(const char *folder, ReplaceJournal *j);
// 1 when the temporary leaf is one the journal names.
int replace_journal_names(const ReplaceJournal *j, const char *leaf);

// The path a write of name lands on, as stream_open_named would open it for
// "wb": an '@' name goes below the per-user folder (folder 0) with its
// folders created, never into a data folder; a plain path is used as it
// stands. 1 with out filled, or 0 (unsafe name, path too long, no per-user
// folder or one that cannot take the file: a message names the file and
// the reason, errno holds it). Lives in open_named.cpp.
int file_resolve_write_path(const char *name, char *out, size_t size);

// ================================================================ stream scanner

// Conversion flags of the scanner.
constexpr int SCAN_SUPPRESS = 1;  // '*': read, assign nothing
constexpr int SCAN_SHORT = 2;     // 'h': int16
constexpr int SCAN_LONG = 4;      // 'l': double; integers stored as long
constexpr int SCAN_EXTENDED = 8;  // "ll", 'L', 'q': long double; integers stored as long long

// One number conversion; width 0 means no limit. 1 converted (stored unless
// suppressed), 0 no number or out of range (nothing stored), -1 the input
// ended before the first character.
int stream_scan_int(Stream *s, va_list *ap, int base, int width, int flags);
int stream_scan_float(Stream *s, va_list *ap, int width, int flags);

// ================================================================ name resolution (open_named.cpp, file_index.cpp)

// Owned by folders.cpp, file_index.cpp, saf.cpp, open_named.cpp and
// game_data_check.cpp.

constexpr int FILE_MAX_SEARCH_FOLDERS = 2;
constexpr size_t FILE_PATH_MAX = 1024;      // longest path handled, terminator included
constexpr size_t FILE_NAME_PATH_MAX = 512;  // search folder + data name, terminator included
constexpr int SAF_LINE_MAX = 1024;          // a table line with its line feed, plus the terminator

// The search folders, each ending in '/', then a null; the count is -1
// until the list is built on first use.
extern const char *g_search_folders[FILE_MAX_SEARCH_FOLDERS + 1];
extern int32_t g_search_folder_count;
extern int32_t g_search_has_user_folder;  // 1 when folder 0 is the per-user folder
int file_search_folder_count();
void file_search_folders_reset();  // frees the list; the next use forms it again
// Forms the folders from the environment as they are now (new texts, caller
// frees); returns how many. The list above is this, taken once.
int file_form_search_folders(char *out[FILE_MAX_SEARCH_FOLDERS]);
// folder + rest into out; 0 with a log line when it does not fit in size.
int file_folder_path(const char *folder, const char *rest, char *out, size_t size);

// Reads the table of the archive open in f and appends one FileIndexEntry
// per member to index: path as given (shared, not copied), the member's name
// (a new text), offset, size and source. 1 when the table is whole; 0 when
// it is damaged, and then nothing is appended. Moves the file position.
int saf_read_table(FILE *f, const char *path, int32_t source, GrowArray *index);

// Fill s (from stream_alloc) for name or path; 1, or 0 when nothing could be
// opened (s then holds nothing to release). stream_open_named takes '@' data
// names through the search folders and the index, other names as paths;
// stream_open_file opens a path or, for reading, its ".gz", ".scram" and
// ".gz.scram" variants.
int stream_open_named(Stream *s, const char *name, const char *mode);
int stream_open_file(Stream *s, const char *path, const char *mode);
int stream_mode_is_write(const char *mode);  // no 'r', or a '+'
// fopen for reading that opens regular files only (never blocks on a FIFO).
FILE *file_open_regular(const char *path, const char *mode);

// file_find_game_data against a given expected digest (40 hex digits).
int file_find_game_data_with(const char *expected_hex);
