// The reader that map files are opened with, and only it: a file's pieces read the file as guests
// of the read transaction its head holds (see mapread.cpp).
#pragma once

namespace kit::sql {

// The VFS of a connection that reads a file while another connection of this process holds a read
// transaction on it, and only then. It takes no locks of its own: a writer waiting for that
// transaction to end does not keep it from reading, and it sees the version of the file that the
// transaction sees. It reads the file a window at a time, a few system calls for many pages, into
// memory it keeps reusing. It never writes or deletes, and opens no file but the database: a connection
// through it keeps its temporary files in memory (PRAGMA temp_store = MEMORY).
const char *guestVfs();

} // namespace kit::sql
