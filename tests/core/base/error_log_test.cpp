/*
 * Exercises the message log: how a report's code, prefix and message become one stored text, which
 * messages stay readable after many reports, and how a read quota cuts a flood of reports down to
 * one closing line. Most tests build a log of their own. The quota test writes to the shared
 * Instance() and therefore counts from the number of messages it finds there. Messages are
 * addressed by numbers that run from the log's first report, and a number keeps its meaning after
 * older messages have been dropped.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/base/error_log.h"
#include "core/base/limits.h"

namespace {

TEST(ErrorLogReport, FormsTextFromCodePrefixAndMessage) {
    KVR_errorLog log;
    // Code 0 is handed back but takes no message number, which is why the six cases below bring
    // the count to exactly 6.
    EXPECT_EQ(log.ReportError(0, "ignored"), 0);
    EXPECT_STREQ(log.GetLastMessage(), "NO ERRORS SO FAR");

    struct Case {
        int code;
        const char* message;
        const char* prefix;
        const char* logged;
    };
    // A null message falls back on the fixed text of the code, a given message replaces that text,
    // and a prefix goes in front unchanged.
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
    // Numbers start at 0, so 3 is the fourth row, the prefixed one.
    EXPECT_EQ(log.GetCode(3), -127);
}

TEST(ErrorLogReport, EarlierPointersSurviveGrowthAndLongTextsAreBounded) {
    KVR_errorLog log;
    log.ReportError(-2, "first");
    // Callers may hold this raw pointer, so growth for the next 1000 reports must not move or free
    // the stored text.
    const char* first = log.GetLastMessage();
    for (int i = 0; i < 1000; ++i) log.ReportError(-2, "more");
    EXPECT_STREQ(first, "first");
    std::string huge(10000, 'x');
    log.ReportError(-2, huge.c_str(), "p");
    // Prefix and message share one limit: 1 + 10000 characters are cut to exactly
    // kMaxMessageLength.
    EXPECT_EQ(std::string(log.GetLastMessage()).size(), KVR_errorLog::kMaxMessageLength);
}

TEST(ErrorLogBounds, KeepsTheMostRecentMessagesNumberedForTheLifeOfTheLog) {
    KVR_errorLog log;
    // Ten reports beyond the capacity push out numbers 0 to 9. Each text is its own number, so a
    // shift between numbers and texts would show.
    const int total = vorne::kMaxLoggedMessages + 10;
    for (int i = 0; i < total; ++i) log.ReportError(-2, std::to_string(i).c_str());
    EXPECT_EQ(log.GetNumberOfMessages(), total);
    EXPECT_EQ(log.GetFirstKeptMessage(), 10);
    EXPECT_EQ(log.GetMessage(9), nullptr);
    EXPECT_EQ(log.GetCode(9), 0);
    EXPECT_STREQ(log.GetMessage(10), "10");
    EXPECT_STREQ(log.GetMessage(total - 1), std::to_string(total - 1).c_str());
    // The last message outlives the next one.
    const char* last = log.GetLastMessage();
    log.ReportError(-2, "next");
    EXPECT_STREQ(last, std::to_string(total - 1).c_str());
}

TEST(ErrorLogBounds, OneReadLogsUpToItsQuotaThenOneLineWithTheRest) {
    KVR_errorLog* log = KVR_errorLog::Instance();
    const int before = log->GetNumberOfMessages();
    {
        KVR_errorLog::ReadQuota outer(100);
        {
            KVR_errorLog::ReadQuota quota(3);
            for (int i = 0; i < 10; ++i) log->ReportError(-127, "bad line");
            log->ReportError(-2, "later");
            // Eleven reports met a quota of three, which leaves eight. The -2 report counts like
            // the others, whatever its code.
            EXPECT_EQ(quota.Suppressed(), 8);
        }
        EXPECT_EQ(outer.Suppressed(), 0);  // the closing line counted against the outer read
    }
    // Three logged lines plus the closing line, which is written when the inner quota leaves its
    // scope.
    ASSERT_EQ(log->GetNumberOfMessages(), before + 4);
    EXPECT_STREQ(log->GetMessage(before + 2), "bad line");
    EXPECT_STREQ(log->GetMessage(before + 3), "ERROR: 8 more messages of this read were suppressed");
    EXPECT_EQ(log->GetCode(before + 3), -127);
    log->ReportError(-2, "after the read");  // no quota in force any more
    EXPECT_STREQ(log->GetLastMessage(), "after the read");
}

TEST(ErrorLogThreads, AppendsFromSeveralThreadsAndTellsEachItsOwnLastMessage) {
    KVR_errorLog log;
    constexpr int kThreads = 4;
    constexpr int kEach = 5000;
    std::vector<std::string> lastSeen(kThreads);
    std::vector<long long> counted(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop variable moves on while the
        // thread runs. Each thread writes only its own element of the presized vectors, so these
        // need no lock.
        threads.emplace_back([&, t] {
            // A quota of one thread limits that thread's messages only.
            KVR_errorLog::ReadQuota quota(t == 0 ? 10 : kEach);
            const long long start = KVR_errorLog::MessagesOfThisThread();
            for (int i = 0; i < kEach; ++i) {
                log.ReportError(-2, ("thread " + std::to_string(t) + " " + std::to_string(i)).c_str());
                log.GetLastMessage();
            }
            lastSeen[t] = KVR_errorLog::LastMessageOfThisThread();
            counted[t] = KVR_errorLog::MessagesOfThisThread() - start;
        });
    }
    for (std::thread& thread : threads) thread.join();
    // 10 + 3 * 5000 = 15010 reports reach this log. The closing line for the suppressed reports of
    // thread 0 is not among them.
    EXPECT_EQ(log.GetNumberOfMessages(), 10 + (kThreads - 1) * kEach);
    EXPECT_EQ(log.GetNumberOfMessages() - log.GetFirstKeptMessage(), vorne::kMaxLoggedMessages);
    // A suppressed report does not become the thread's last message: the ten that passed were
    // numbered 0 to 9.
    EXPECT_EQ(lastSeen[0], "thread 0 9");
    EXPECT_EQ(counted[0], 10);
    for (int t = 1; t < kThreads; ++t) {
        EXPECT_EQ(lastSeen[t], "thread " + std::to_string(t) + " " + std::to_string(kEach - 1));
        EXPECT_EQ(counted[t], kEach);
    }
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
