// marzol-sqldb [--password P] OUT.mdb SCRIPT.sql
// Makes OUT.mdb from the statements of SCRIPT.sql. The database is built under a temporary
// name and put in place only when the whole script ran, so a failed script leaves no half-made
// file and an earlier OUT.mdb stays as it was.
#include "platform/db/Dao.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

static int Usage()
{
    std::fprintf(stderr, "usage: marzol-sqldb [--password P] OUT.mdb SCRIPT.sql\n");
    return 2;
}

int main(int argc, char** argv)
{
    std::string password, out, script;
    int i = 1;
    if (i < argc && std::strcmp(argv[i], "--password") == 0) {
        if (i + 1 >= argc)
            return Usage();
        password = argv[i + 1];
        i += 2;
    }
    if (argc - i != 2)
        return Usage();
    out = argv[i];
    script = argv[i + 1];

    std::ifstream in(script, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "marzol-sqldb: cannot read %s\n", script.c_str());
        return 1;
    }
    std::string sql((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    std::string partial = out + ".partial" + std::to_string(getpid());
    std::error_code ec;
    std::filesystem::remove(partial, ec);
    try {
        CDaoDatabase db;
        db.Create(partial, password.empty() ? std::string() : ";PWD=" + password);
        db.BeginTrans();
        db.Execute(sql);
        db.CommitTrans();
        db.Close();
    } catch (const CDaoException& e) {
        std::filesystem::remove(partial, ec);
        std::fprintf(stderr, "marzol-sqldb: %s: %s\n", script.c_str(), e.Description().c_str());
        return 1;
    }
    std::filesystem::rename(partial, out, ec);
    if (ec) {
        std::filesystem::remove(partial, ec);
        std::fprintf(stderr, "marzol-sqldb: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
