// Bounds that outside input can push against. A model file, or a host that reads such files
// for days, decides how often these are reached; each bound says what it protects.
#pragma once

#include <cstddef>

namespace vorne {

// Messages the process-wide error log keeps, the most recent ones. A host that reads untrusted
// files for days would otherwise grow by every bad line it ever saw; at the longest message
// (2043 characters) the log stays near 2 MB, and far more messages than anyone reads back.
constexpr int kMaxLoggedMessages = 1024;

// Messages one read of a model file may log; the rest are counted and reported in one closing
// line. A user acts on the first errors of a file, and a file with an error on every line must
// not push every earlier message (the ones of other reads) out of the log.
constexpr int kMaxMessagesPerRead = 200;

}  // namespace vorne
