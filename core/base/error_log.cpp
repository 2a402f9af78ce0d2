#include "core/base/error_log.h"

#include "core/base/status_codes.h"

int KVR_errorLog::ReportError(int code, const char* message, const char* prefix) {
    if (code == kNoError) return kNoError;
    if (!message) message = GetErrorText(code);
    std::string text;
    if (prefix) text = prefix;
    text += message;
    if (text.size() > kMaxMessageLength) text.resize(kMaxMessageLength);
    codes_.push_back(code);
    messages_.push_back(std::move(text));
    return code;
}

const char* KVR_errorLog::GetLastMessage() const {
    return messages_.empty() ? "NO ERRORS SO FAR" : messages_.back().c_str();
}

const char* KVR_errorLog::GetMessage(int i) const {
    if (i < 0 || i >= GetNumberOfMessages()) return nullptr;
    return messages_[static_cast<size_t>(i)].c_str();
}

int KVR_errorLog::GetCode(int i) const {
    if (i < 0 || i >= GetNumberOfMessages()) return 0;
    return codes_[static_cast<size_t>(i)];
}

const char* KVR_errorLog::GetErrorText(int code) {
    switch (code) {
        case 0:
        case -1:
        case -3:
        case -4:
        case -5:
        case -19:
        case -100:
        case -101:
        case -102:
        case -127:
        case -567:
        case -568:
            return "NO ERROR";
        case -2:
            return "OUT OF RANGE";
        case -30:
            return "ILLEGAL IDENTIFIER";
        case -32:
            return "DUPLICATED IDENTIFIER";
        case -42:
            return "OUT OF MEMORY";
        case -51:
            return "WRONG NODE TYPE";
        case -103:
            return "FILE I/O FAILED";
        case -111:
            return "NO MORE TOKENS";
        case -126:
            return "LEXICAL ERROR. CHARACTER UNKNOWN";
        case -128:
            return "UNEXPECTED END OF FILE";
        default:
            return "UNKNOWN ERROR CODE";
    }
}

KVR_errorLog* KVR_errorLog::Instance() {
    static KVR_errorLog log;
    return &log;
}
