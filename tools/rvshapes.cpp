// rvshapes: writes the stock bike-part shape files of the starter data, and
// the digest start-up compares them against.
//
//   rvshapes DIR                    the seven ".shp" files into DIR
//   rvshapes --digest DIR OUT.cpp   C++ source defining g_fixed_files_digest
//                                   from the files in DIR
#include "tools/common/stock_shapes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

static int write_digest_source(const char *dir, const char *source)
{
    char hex[41];
    if (!stock_shapes_digest(dir, hex)) {
        fprintf(stderr, "rvshapes: cannot read the shape files in %s\n", dir);
        return 0;
    }
    std::string temp = std::string(source) + ".tmp";
    FILE *out = fopen(temp.c_str(), "wb");
    if (!out) {
        fprintf(stderr, "rvshapes: %s: %s\n", temp.c_str(), strerror(errno));
        return 0;
    }
    int ok = fprintf(out,
                     "// Made by rvshapes --digest: RIPEMD-160 of the seven stock shape files.\n"
                     "#include \"riders/shapes.h\"\n"
                     "const char g_fixed_files_digest[41] = \"%s\";\n",
                     hex) > 0;
    ok &= fclose(out) == 0;
    if (!ok || rename(temp.c_str(), source) != 0) {
        fprintf(stderr, "rvshapes: cannot write %s\n", source);
        remove(temp.c_str());
        return 0;
    }
    return 1;
}

int main(int argc, char **argv)
{
    if (argc == 2 && argv[1][0] != '-')
        return stock_shapes_write(argv[1]) ? 0 : 1;
    if (argc == 4 && strcmp(argv[1], "--digest") == 0)
        return write_digest_source(argv[2], argv[3]) ? 0 : 1;
    fprintf(stderr,
            "usage: rvshapes DIR\n"
            "       rvshapes --digest DIR OUT.cpp\n");
    return 2;
}
