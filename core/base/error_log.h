// KVR_errorLog: the one process-wide log of (status code, message). It only grows; readers of
// model files, the network and the definitions append to it, and the Java bridge reads its last
// message into the exceptions it throws.
#pragma once

#include <deque>
#include <string>

class KVR_errorLog {
  public:
    // A logged text (prefix and message together) keeps at most this many characters.
    static constexpr size_t kMaxMessageLength = 2043;

    KVR_errorLog() = default;
    KVR_errorLog(const KVR_errorLog&) = delete;
    KVR_errorLog& operator=(const KVR_errorLog&) = delete;

    // Appends prefix + message (message null: the code's fixed text) and returns code;
    // code 0 logs nothing.
    int ReportError(int code, const char* message = nullptr, const char* prefix = nullptr);

    // The last message, or "NO ERRORS SO FAR"; the pointer stays valid for the process's life.
    const char* GetLastMessage() const;
    static const char* GetErrorText(int code);

    int GetNumberOfMessages() const { return static_cast<int>(messages_.size()); }
    const char* GetMessage(int i) const;
    int GetCode(int i) const;

    // The process-wide instance (also reached through KVR_network::GetErrorLog).
    static KVR_errorLog* Instance();

  private:
    // A deque keeps every stored string in place, so returned pointers never dangle.
    std::deque<std::string> messages_;
    std::deque<int> codes_;
};
