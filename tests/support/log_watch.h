// The messages the error log receives from the moment a watch is made, each as
// "code message", so a test compares exactly what one operation logged.
#pragma once

#include <string>
#include <vector>

#include "core/base/error_log.h"

class LogWatch {
  public:
    LogWatch() : start_(KVR_errorLog::Instance()->GetNumberOfMessages()) {}
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        KVR_errorLog* log = KVR_errorLog::Instance();
        for (int i = start_; i < log->GetNumberOfMessages(); ++i) {
            const char* message = log->GetMessage(i);  // null once the log has dropped it
            lines.push_back(std::to_string(log->GetCode(i)) + " " + (message ? message : "?"));
        }
        return lines;
    }
    // The same, with the "(line n) : " a reader puts before a message dropped, for tests
    // that are about what was said rather than where.
    std::vector<std::string> Messages() const {
        std::vector<std::string> out = Lines();
        for (std::string& line : out) {
            const size_t open = line.find(" (line ");
            const size_t close = line.find(") : ");
            if (open != std::string::npos && close != std::string::npos && open < close)
                line = line.substr(0, open + 1) + line.substr(close + 4);
        }
        return out;
    }

  private:
    int start_;
};
