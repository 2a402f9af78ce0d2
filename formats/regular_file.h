// How every model file is opened for reading, by the text readers and the XML reader alike:
// only a regular file is read. It is opened without blocking and looked at before anything
// is read, since opening a FIFO would wait for a writer for ever, and a directory or a device
// would be read not at all or without end.
#pragma once

#include <cstdio>
#include <string>

namespace vorne {

// The open stream ("rb"), or null with reason set to what a message should say: the system's
// reason, or "it is a FIFO, not a regular file" and the like.
std::FILE* OpenRegularFile(const char* path, std::string& reason);

// The size of the file at path in bytes; 0 when it cannot be told. Readers of formats that
// declare sizes by number alone bound them by what the file could pay for.
long long FileByteCount(const char* path);

}  // namespace vorne
