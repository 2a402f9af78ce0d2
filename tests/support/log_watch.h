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
        for (int i = start_; i < log->GetNumberOfMessages(); ++i)
            lines.push_back(std::to_string(log->GetCode(i)) + " " + log->GetMessage(i));
        return lines;
    }

  private:
    int start_;
};
