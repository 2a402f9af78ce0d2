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

  private:
    int start_;
};
