// KVR_errorLog: the process-wide log of (status code, message). Readers of model files, the
// network and the definitions append to it, and the Java bridge reads the message of a failed
// read or write into the exceptions it throws. It keeps the most recent kMaxLoggedMessages
// messages, so a host that reads untrusted files for days stays bounded; appending and
// reading are safe from several threads at once.
#pragma once

#include <deque>
#include <mutex>
#include <string>

class KVR_errorLog {
  public:
    // A logged text (prefix and message together) keeps at most this many characters.
    static constexpr size_t kMaxMessageLength = 2043;

    KVR_errorLog() = default;
    KVR_errorLog(const KVR_errorLog&) = delete;
    KVR_errorLog& operator=(const KVR_errorLog&) = delete;

    // Appends prefix + message (message null: the code's fixed text) and returns code;
    // code 0 logs nothing. While a ReadQuota of this thread is spent, the message is only
    // counted.
    int ReportError(int code, const char* message = nullptr, const char* prefix = nullptr);

    // The last message, or "NO ERRORS SO FAR". The pointer stays valid until
    // kMaxLoggedMessages - 1 further messages are logged, so at least until the next one; a
    // caller that may race with another thread's messages copies it with LastMessage.
    const char* GetLastMessage() const;
    std::string LastMessage() const;
    static const char* GetErrorText(int code);

    // Messages are numbered in logging order from 0 for the life of the log, and only the
    // most recent ones are kept: GetNumberOfMessages is the number of the next message (all
    // ever logged), GetFirstKeptMessage the oldest one still held. GetMessage answers null,
    // GetCode 0, for a number not held; a message's pointer lives as long as it is held.
    int GetNumberOfMessages() const;
    int GetFirstKeptMessage() const;
    const char* GetMessage(int i) const;
    int GetCode(int i) const;

    // The last text this thread logged through any log since the thread began, and how many
    // it logged: what a caller shows for its own failure when other threads log as well.
    static std::string LastMessageOfThisThread();
    static long long MessagesOfThisThread();

    // The process-wide instance (also reached through KVR_network::GetErrorLog).
    static KVR_errorLog* Instance();

    // Bounds the messages that one read logs on the calling thread while it lives. Past the
    // bound, messages are counted instead of logged, and the count is logged as one line when
    // the quota ends. Quotas nest on a thread; the innermost one counts.
    class ReadQuota {
      public:
        explicit ReadQuota(int maxMessages);
        ~ReadQuota();
        ReadQuota(const ReadQuota&) = delete;
        ReadQuota& operator=(const ReadQuota&) = delete;
        int Suppressed() const { return suppressed_; }

      private:
        friend class KVR_errorLog;
        int left_;
        int suppressed_ = 0;
        int firstSuppressedCode_ = 0;
        ReadQuota* outer_;
    };

  private:
    mutable std::mutex mutex_;
    // A deque keeps the strings in place while others are added and the oldest dropped, so a
    // pointer handed out stays valid for as long as its message is held.
    std::deque<std::string> messages_;
    std::deque<int> codes_;
    long long logged_ = 0;  // messages ever logged; the number of messages_.front() is
                            // logged_ - messages_.size()
};
