// Opening map files. A file's head (its description, sheets and key range) is read in a read
// transaction that stays open until its pieces (runs of its keys, read on several threads) are read:
// every piece reads the one version of the one file that transaction holds (mapread.cpp). The head
// waits out another program's commit, and a file is read anew when it was replaced while it was being
// read (mapopen.cpp).
#pragma once

#include "mapfile.h"
#include "sqlitedb.h"

#include <memory>
#include <string>
#include <vector>

namespace kit {

class MapOpening {
public:
    enum class Failure {
        None,
        NotAMap,  // not a readable map: the file is left untouched
        Busy,     // another program kept the file to itself for longer than an opening waits
        Replaced, // the file under the path was replaced while it was being read: to be read anew
        Journal,  // a journal a killed writer left could not be played back (`why` says why)
    };

    // What the head of one file gave, and then what its pieces gave.
    struct Head {
        std::string path;
        std::unique_ptr<MapFile> map;
        // The read transaction the file is read under, and its file: a piece reads only that file.
        sql::Database held;
        sqlite3_file *heldFile = nullptr;
        // In write-ahead-log form part of the file's content is in the log, which only a connection
        // of its own reads: its pieces are read on `held` itself, one at a time.
        bool wal = false;
        int64_t firstKey = 1, lastKey = 0;
        // The side rows' ids lie in the homes of the keys' range: rows whose id is outside it
        // (another program gave them) name these keys.
        std::vector<int64_t> rowsOutside;
        Failure failure = Failure::None;
        std::string why; // SQLite's reason for a failure to be told
    };

    // Reads the head of the file at `head.path`: the map without its objects on success.
    static void readHead(Head &head);
    // Reads the objects of every file whose head was read, on at most `threads` threads. A file that
    // could not be read loses its map and says why.
    static void readObjects(const std::vector<Head *> &heads, int threads);
    // What becomes of an opening whose path no longer names the file it began with: Replaced (to be
    // read anew) when the name names a file again, or is missing a moment after its folder changed
    // (another program removes the old file, then renames the new one to its name); NotAMap when it is
    // simply missing.
    static Failure nameLost(const std::string &path);

private:
    struct Taking;  // the pieces read become the map's objects and index
    struct Reading; // one reading of some files' pieces, shared by the threads
};

} // namespace kit
