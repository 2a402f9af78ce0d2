/*
 * Appends coded messages to a bounded, mutex-guarded log and reads them back by numbers that keep
 * rising after old entries are dropped. ReportError first charges the calling thread's innermost
 * quota, then records the text for that thread, and only then takes the lock to store it in two
 * parallel queues. Readers turn a message number into a queue position by subtracting how many
 * messages have been dropped. A quota links itself into a per-thread chain when built, then
 * unlinks and reports its suppressed count when destroyed.
 */
#include "core/base/error_log.h"

#include <climits>

#include "core/base/limits.h"
#include "core/base/status_codes.h"

namespace {

// Per thread: the innermost quota of a read under way, and what this thread logged last. They
// belong to the thread's own read, never to another thread's.
thread_local KVR_errorLog::ReadQuota* activeQuota = nullptr;
thread_local std::string lastOfThread;
thread_local long long loggedByThread = 0;

// Totals are kept as long long and stop at INT_MAX here instead of wrapping negative.
int Clamped(long long n) {
    return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

}  // namespace

int KVR_errorLog::ReportError(int code, const char* message, const char* prefix) {
    if (code == kNoError) return kNoError;
    // The quota is reached through this thread's own pointer, so it is charged without the lock.
    if (ReadQuota* quota = activeQuota) {
        if (quota->left_ <= 0) {
            // The code is saved for the first suppressed message only, and the closing line reuses
            // it.
            if (quota->suppressed_++ == 0) quota->firstSuppressedCode_ = code;
            return code;
        }
        --quota->left_;
    }
    if (!message) message = GetErrorText(code);
    std::string text;
    if (prefix) text = prefix;
    text += message;
    if (text.size() > kMaxMessageLength) text.resize(kMaxMessageLength);
    // Copied before text is moved into the queue below.
    lastOfThread = text;
    ++loggedByThread;
    std::lock_guard<std::mutex> lock(mutex_);
    // Room is made before the append, and both queues drop together so that one index fits a code
    // and its message.
    if (messages_.size() >= static_cast<size_t>(vorne::kMaxLoggedMessages)) {
        messages_.pop_front();
        codes_.pop_front();
    }
    codes_.push_back(code);
    messages_.push_back(std::move(text));
    ++logged_;
    return code;
}

const char* KVR_errorLog::GetLastMessage() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_.empty() ? "NO ERRORS SO FAR" : messages_.back().c_str();
}

std::string KVR_errorLog::LastMessage() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_.empty() ? "NO ERRORS SO FAR" : messages_.back();
}

int KVR_errorLog::GetNumberOfMessages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return Clamped(logged_);
}

int KVR_errorLog::GetFirstKeptMessage() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return Clamped(logged_ - static_cast<long long>(messages_.size()));
}

const char* KVR_errorLog::GetMessage(int i) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // With 1030 logged and 1024 held, number 6 gives k = 0, the oldest, while 5 gives -1 and so
    // null.
    const long long k = i - (logged_ - static_cast<long long>(messages_.size()));
    if (k < 0 || k >= static_cast<long long>(messages_.size())) return nullptr;
    return messages_[static_cast<size_t>(k)].c_str();
}

int KVR_errorLog::GetCode(int i) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const long long k = i - (logged_ - static_cast<long long>(codes_.size()));
    if (k < 0 || k >= static_cast<long long>(codes_.size())) return 0;
    return codes_[static_cast<size_t>(k)];
}

std::string KVR_errorLog::LastMessageOfThisThread() {
    return lastOfThread;
}

long long KVR_errorLog::MessagesOfThisThread() {
    return loggedByThread;
}

KVR_errorLog::ReadQuota::ReadQuota(int maxMessages)
    : left_(maxMessages < 0 ? 0 : maxMessages), outer_(activeQuota) {
    activeQuota = this;
}

KVR_errorLog::ReadQuota::~ReadQuota() {
    // The outer quota comes back first, or the closing line would meet this spent one and be
    // suppressed too. That line is charged to the outer quota, if there is one.
    activeQuota = outer_;
    if (suppressed_ == 0) return;
    // An exception leaving the destructor would end the process.
    try {
        const std::string line = "ERROR: " + std::to_string(suppressed_) +
                                 " more messages of this read were suppressed";
        KVR_errorLog::Instance()->ReportError(firstSuppressedCode_, line.c_str());
    } catch (...) {
        // Out of memory at the end of a read: the count is lost, the read's answer is not.
    }
}

const char* KVR_errorLog::GetErrorText(int code) {
    switch (code) {
        case kNoError:
        case kFailure:
        case kNotFound:
        case kInconsistentNumbers:
        case kNoUsefulSamples:
        case kNodeHasChildren:
        case kXmlWarning:
        case kReadFailed:
        case kEndOfFileWhileReading:
        case kSyntaxError:
        case kNotReady:
        case kNotConsistent:
            return "NO ERROR";
        case kOutOfRange:
            return "OUT OF RANGE";
        case kIllegalIdentifier:
            return "ILLEGAL IDENTIFIER";
        case kDuplicatedIdentifier:
            return "DUPLICATED IDENTIFIER";
        case kOutOfMemory:
            return "OUT OF MEMORY";
        case kWrongNodeType:
            return "WRONG NODE TYPE";
        case kFileIoFailed:
            return "FILE I/O FAILED";
        case kNoMoreTokens:
            return "NO MORE TOKENS";
        case kLexicalError:
            return "LEXICAL ERROR. CHARACTER UNKNOWN";
        case kUnexpectedEndOfFile:
            return "UNEXPECTED END OF FILE";
        default:
            return "UNKNOWN ERROR CODE";
    }
}

KVR_errorLog* KVR_errorLog::Instance() {
    static KVR_errorLog log;
    return &log;
}
