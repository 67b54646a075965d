// A file that grows while the game runs (a demo being recorded) and must
// outlive a crash: its start is written to a temporary as for a rewrite,
// then put in place at once, and from there on the stream writes the file
// itself. Every flush after that reaches the file, so a kill keeps all that
// was flushed; a power cut keeps the synced start and what the system had
// written back by then.
#include "files/files_local.h"

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <fcntl.h>

int stream_publish_replace(Stream *s)
{
    if (!s || !s->replace_temp)
        return 0;
    if (!stream_finish_replace(s))
        return 0;
    if (rename(s->replace_temp, s->replace_target) != 0) {
        s->replace_synced = 0;  // later writes must be synced again by the commit
        return 0;
    }
    replace_sync_folder(s->replace_target);
    free(s->replace_temp);  // the target stays, for the close's message
    s->replace_temp = nullptr;
    s->replace_synced = 0;
    return 1;
}

int stream_start_write_back(Stream *s)
{
    if (!s || !s->file || fflush(s->file) != 0)
        return 0;
    return sync_file_range(fileno(s->file), 0, 0, SYNC_FILE_RANGE_WRITE) == 0;
}
