// ".saf" archive tables.
//
// An archive starts with a text table: one line per member, "<size><sep><name>"
// (size as strtol reads it, sep any one character), then a line of exactly
// "-". The members' bytes follow the table back to back in the order of their
// lines. A line feed is the only line end; with it a line holds at most
// SAF_LINE_MAX - 1 characters.
//
// The table comes from a file we did not write, so every size is checked
// before it becomes an offset: a negative size, a member reaching past the
// end of the file or past what an int32 offset holds, a line with a NUL byte
// in it (which would throw the byte count off) or a number with no name after
// it drops the whole archive, as any other damage does.
#include "files/files.h"
#include "files/files_local.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

// One table line into line (its line feed cut off); returns its length with
// the line feed, or -1 when the line is damaged or the file ends first.
static int read_table_line(FILE *f, char line[SAF_LINE_MAX])
{
    int n = 0;
    for (;;) {
        int c = getc(f);
        if (c == EOF || c == 0)
            return -1;
        if (c == '\n') {
            line[n] = 0;
            return n + 1;
        }
        if (n == SAF_LINE_MAX - 2)
            return -1;  // no room left for the line feed within the limit
        line[n++] = (char)c;
    }
}

// The member name after the separator, with every run of '/' made one.
static char *member_name(const char *text)
{
    char *name = mem_strdup_or_die(text);
    size_t n = 0;
    for (size_t i = 0; name[i]; i++) {
        if (name[i] == '/' && n > 0 && name[n - 1] == '/')
            continue;
        name[n++] = name[i];
    }
    name[n] = 0;
    return name;
}

static void drop_members(GrowArray *index, int32_t first)
{
    for (int32_t i = first; i < index->count; i++)
        free(((FileIndexEntry *)grow_array_at(index, i))->name);
    index->count = first;
}

static int64_t file_length(FILE *f)
{
    if (fseeko(f, 0, SEEK_END) != 0)
        return -1;
    int64_t len = ftello(f);
    if (fseeko(f, 0, SEEK_SET) != 0)
        return -1;
    return len;
}

// Gives the members from first on their offsets; 0 when one does not fit.
static int place_members(GrowArray *index, int32_t first, int64_t table_length, int64_t file_len)
{
    int64_t offset = table_length;
    for (int32_t i = first; i < index->count; i++) {
        FileIndexEntry *e = (FileIndexEntry *)grow_array_at(index, i);
        if (offset > INT32_MAX)
            return 0;
        e->offset = (int32_t)offset;
        offset += e->size;
        if (offset > file_len || offset > INT32_MAX)
            return 0;
    }
    return 1;
}

int saf_read_table(FILE *f, const char *path, int32_t source, GrowArray *index)
{
    int64_t file_len = file_length(f);
    if (file_len < 0)
        return 0;
    const int32_t first = index->count;
    int64_t table_length = 0;
    char line[SAF_LINE_MAX];
    for (;;) {
        int n = read_table_line(f, line);
        if (n < 0)
            break;
        table_length += n;
        char *end;
        errno = 0;
        long size = strtol(line, &end, 10);
        if (end == line) {
            if (strcmp(line, "-") != 0)
                break;  // neither a member nor the end line
            if (!place_members(index, first, table_length, file_len))
                break;
            return 1;
        }
        if (errno == ERANGE || size < 0 || size > INT32_MAX || *end == 0)
            break;
        FileIndexEntry e = {(char *)path, member_name(end + 1), 0, (int32_t)size, source};
        grow_array_append(index, &e);
    }
    drop_members(index, first);
    return 0;
}
