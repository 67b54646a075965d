// Shared by the console's files: the commands of the table, each given the
// text after its name and the whole text after the '/'; 1 done, 0 not taken.
#pragma once

// Gives the console's command handlers one common signature, so that a single table can hold them
// as plain function pointers and call them alike. With args a handler need not skip its own name,
// while line still has that name in front. Both texts are const, so a handler that has to cut one
// up must work on its own copy.
int console_cmd_savetrackinfo(const char *args, const char *line);
// The peaks shown with these statistics are kept by the race overlay, and
// hud_reset_render_stat_maxima clears them.
int console_cmd_renderstats(const char *args, const char *line);
int console_cmd_togglespy(const char *args, const char *line);
int console_cmd_bbopt(const char *args, const char *line);
int console_cmd_pipe(const char *args, const char *line);
int console_cmd_namedemo(const char *args, const char *line);
int console_cmd_camangle(const char *args, const char *line);
int console_cmd_fov(const char *args, const char *line);
int console_cmd_fpshist(const char *args, const char *line);
int console_cmd_forcereload(const char *args, const char *line);
int console_cmd_readsetup(const char *args, const char *line);
int console_cmd_writesetup(const char *args, const char *line);
int console_cmd_addkey(const char *args, const char *line);
int console_cmd_deletekey(const char *args, const char *line);
int console_cmd_clearkeys(const char *args, const char *line);
int console_cmd_listkeys(const char *args, const char *line);
int console_cmd_togglekeycam(const char *args, const char *line);
int console_cmd_togglefps(const char *args, const char *line);
int console_cmd_toggletime(const char *args, const char *line);
int console_cmd_toggleping(const char *args, const char *line);
int console_cmd_sendfile(const char *args, const char *line);
int console_cmd_listfiles(const char *args, const char *line);
int console_cmd_messagelines(const char *args, const char *line);
