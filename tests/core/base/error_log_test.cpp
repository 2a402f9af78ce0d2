#include <gtest/gtest.h>

#include <string>

#include "core/base/error_log.h"

namespace {

TEST(ErrorLogReport, FormsTextFromCodePrefixAndMessage) {
    KVR_errorLog log;
    EXPECT_EQ(log.ReportError(0, "ignored"), 0);
    EXPECT_STREQ(log.GetLastMessage(), "NO ERRORS SO FAR");

    struct Case {
        int code;
        const char* message;
        const char* prefix;
        const char* logged;
    };
    const Case cases[] = {
        {-30, nullptr, nullptr, "ILLEGAL IDENTIFIER"},
        {-127, nullptr, nullptr, "NO ERROR"},
        {-30, "Unknown submodel", nullptr, "Unknown submodel"},
        {-127, "ERROR: bad", "(line 3) : ", "(line 3) : ERROR: bad"},
        {17, nullptr, nullptr, "UNKNOWN ERROR CODE"},
        {-128, nullptr, nullptr, "UNEXPECTED END OF FILE"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(log.ReportError(c.code, c.message, c.prefix), c.code);
        EXPECT_STREQ(log.GetLastMessage(), c.logged);
    }
    EXPECT_EQ(log.GetNumberOfMessages(), 6);
    EXPECT_EQ(log.GetCode(3), -127);
}

TEST(ErrorLogReport, EarlierPointersSurviveGrowthAndLongTextsAreBounded) {
    KVR_errorLog log;
    log.ReportError(-2, "first");
    const char* first = log.GetLastMessage();
    for (int i = 0; i < 1000; ++i) log.ReportError(-2, "more");
    EXPECT_STREQ(first, "first");
    std::string huge(10000, 'x');
    log.ReportError(-2, huge.c_str(), "p");
    EXPECT_EQ(std::string(log.GetLastMessage()).size(), KVR_errorLog::kMaxMessageLength);
}

TEST(ErrorLogTexts, EveryCodeHasItsFixedText) {
    for (int code : {0, -1, -3, -4, -5, -19, -100, -101, -102, -127, -567, -568})
        EXPECT_STREQ(KVR_errorLog::GetErrorText(code), "NO ERROR") << code;
    EXPECT_STREQ(KVR_errorLog::GetErrorText(-42), "OUT OF MEMORY");
    EXPECT_STREQ(KVR_errorLog::GetErrorText(-51), "WRONG NODE TYPE");
    EXPECT_STREQ(KVR_errorLog::GetErrorText(-103), "FILE I/O FAILED");
    EXPECT_STREQ(KVR_errorLog::GetErrorText(-111), "NO MORE TOKENS");
    EXPECT_STREQ(KVR_errorLog::GetErrorText(-126), "LEXICAL ERROR. CHARACTER UNKNOWN");
    EXPECT_STREQ(KVR_errorLog::GetErrorText(-32), "DUPLICATED IDENTIFIER");
    EXPECT_STREQ(KVR_errorLog::GetErrorText(-2), "OUT OF RANGE");
    EXPECT_STREQ(KVR_errorLog::GetErrorText(-20), "UNKNOWN ERROR CODE");
}

}  // namespace
