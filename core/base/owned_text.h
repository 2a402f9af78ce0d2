// OwnedText: one owned, NUL-terminated heap copy of a text, or nothing (null). The engine's
// records and string lists keep their texts this way, so that "not set" (null) stays distinct
// from the empty text and a stored text keeps its address until it is replaced.
#pragma once

#include <cstring>
#include <memory>
#include <new>

#include "core/base/status_codes.h"

class OwnedText {
  public:
    OwnedText() = default;
    OwnedText(OwnedText&&) noexcept = default;
    OwnedText& operator=(OwnedText&&) noexcept = default;
    OwnedText(const OwnedText&) = delete;
    OwnedText& operator=(const OwnedText&) = delete;

    const char* Get() const { return text_.get(); }
    bool IsSet() const { return text_ != nullptr; }

    // Replaces the text by a copy of s (null clears it): 0, or kOutOfMemory with the old text
    // kept.
    int Set(const char* s) {
        if (!s) {
            text_.reset();
            return kNoError;
        }
        size_t length = std::strlen(s);
        std::unique_ptr<char[]> copy(new (std::nothrow) char[length + 1]);
        if (!copy) return kOutOfMemory;
        std::memcpy(copy.get(), s, length + 1);
        text_ = std::move(copy);
        return kNoError;
    }

    void Clear() { text_.reset(); }

  private:
    std::unique_ptr<char[]> text_;
};
