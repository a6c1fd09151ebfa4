// marzol-gendata DATA_DIR BIN_DIR: writes the demo data set.
#include "tools/gendata/GenData.h"

#include "platform/sys/Error.h"

#include <cstdio>
#include <exception>

// The steps join folder and file name by plain concatenation, hence the slash. An empty string
// stays empty, as "/" would mean the root.
static std::string WithSlash(std::string s)
{
    if (!s.empty() && s.back() != '/')
        s += '/';
    return s;
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: marzol-gendata DATA_DIR BIN_DIR\n");
        // Wrong usage exits with 2, a failed step with 1.
        return 2;
    }
    try {
        GenerateDataSet({WithSlash(argv[1]), WithSlash(argv[2])});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "marzol-gendata: %s\n", e.what());
        return 1;
    }
    return 0;
}
