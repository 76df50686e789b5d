// Call rules: the number check, the dial URI, the step of a call-state change and the history line
// of an ended call.
#include "client/core/CallRules.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace zuvi::client;

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

TEST(IsValidPhoneNumber, Table)
{
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"13900000001", true},
        {"5", true},
        {"139-0000-0001", true},
        {"139 0000 0001", true},
        {"  13900000001", true},
        {" 1 - 2", true},
        {"010--12  3", true},
        {"+8613900000001", false},
        {"13900000001 ", false},
        {"1390000000a", false},
        {"139a0000001", false},
        {"-139", false},
        {"139-", false},
        {" ", false},
        {"   ", false},
        {"1\t2", false},
        {"１３９", false}, // full-width digits are not '0'..'9'
        {"电话139", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidPhoneNumber(QString::fromUtf8(c.text)), c.valid) << c.text;
}

TEST(DialUri, DigitsOnlyWhateverTheSeparators)
{
    const QString server = "127.0.0.1:5070";
    const std::string want = "<sip:13900000001@127.0.0.1:5070>";
    for (const char* text : {"13900000001", "139-0000-0001", " 139 0000 0001", "139 - 0000 - 0001"})
        EXPECT_EQ(dialUri(QString::fromUtf8(text), server), want) << text;
    EXPECT_EQ(dialDigits(QString::fromUtf8("张三(138)x9")), "1389");
    EXPECT_EQ(dialUri(QString(), server), "<sip:@127.0.0.1:5070>");
}

TEST(CallStepOf, WhatAChangeDoesToTheShownCall)
{
    using State = CallStateChange::State;
    struct Case {
        const char* what;
        CallStateChange change;
        bool inCall;
        CallStep step;
    } cases[] = {
        {"the placed call answered", {3, State::Answered, 200, 0}, true, CallStep::Answered},
        {"the placed call ended after an answer", {3, State::Ended, 200, 65}, true, CallStep::Completed},
        {"the placed call ended busy", {3, State::Ended, 486, 0}, true, CallStep::HungUp},
        {"the placed call cancelled", {3, State::Ended, 487, 0}, true, CallStep::HungUp},
        {"the placed call failed without a reply", {3, State::Ended, 0, 0}, true, CallStep::HungUp},
        {"another call answered during a call", {1, State::Answered, 200, 0}, true, CallStep::Ignore},
        {"another call ended during a call", {1, State::Ended, 487, 0}, true, CallStep::Ignore},
        {"an abandoned incoming call outside a call", {1, State::Ended, 487, 0}, false, CallStep::HungUp},
        {"an old call's late end outside a call", {2, State::Ended, 200, 7}, false, CallStep::Completed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(callStepOf(c.change, c.inCall, 3), c.step) << c.what;
}

TEST(CallHistoryEntry, NameDurationAndStart)
{
    EXPECT_EQ(CallDurationText(65), QString::fromUtf8("65 秒"));
    EXPECT_EQ(CallDurationText(0), QString::fromUtf8("0 秒"));

    const ContactList contacts({"客服10086=95555", "移动=10086", "张三=13900000001", "=13900000002", "无号码"});
    const QString start = "2026/03/04 05:06:07";
    struct Case {
        const char* dialText;
        const char* entry;
    } cases[] = {
        {"13900000001", "张三 12 秒 2026/03/04 05:06:07"},
        {"10086", "客服10086 12 秒 2026/03/04 05:06:07"}, // the first line holding the text
        {"13900000002", " 12 秒 2026/03/04 05:06:07"}, // a contact without a name
        {"139-0000 0009", "139-0000 0009 12 秒 2026/03/04 05:06:07"}, // no contact: as typed
        {"", " 12 秒 2026/03/04 05:06:07"},
    };
    for (const Case& c : cases) {
        const EndedCall call{start, QString::fromUtf8(c.dialText), QString::fromUtf8("12 秒")};
        EXPECT_EQ(callHistoryEntry(call, contacts), QString::fromUtf8(c.entry)) << c.dialText;
    }
}

TEST(EndedCalls, EachKeepsItsOwnUntilItsLineIsWritten)
{
    EndedCalls waiting;
    EXPECT_TRUE(waiting.empty());

    // No call placed since it ended: the dial edit's text as it stands names the line.
    waiting.completed({"2026/01/01 10:00:00", "13900000001", "5 秒"});
    EndedCall a = waiting.takeOldest("13900000009");
    EXPECT_EQ(a.dialText, "13900000009");
    EXPECT_EQ(a.startText, "2026/01/01 10:00:00");
    EXPECT_TRUE(waiting.empty());

    // A call placed before the line is written: the ended call keeps its text, start and
    // duration; a call that ends after it takes the edit's text again.
    waiting.completed({"2026/01/01 10:00:00", "13900000001", "5 秒"});
    waiting.callPlaced();
    waiting.completed({"2026/01/01 10:00:06", "13900000002", "0 秒"});
    a = waiting.takeOldest("13900000003");
    EXPECT_EQ(a.dialText, "13900000001");
    EXPECT_EQ(a.startText, "2026/01/01 10:00:00");
    EXPECT_EQ(a.durationText, QString::fromUtf8("5 秒"));
    const EndedCall b = waiting.takeOldest("13900000003");
    EXPECT_EQ(b.dialText, "13900000003");
    EXPECT_EQ(b.startText, "2026/01/01 10:00:06");
    EXPECT_EQ(b.durationText, QString::fromUtf8("0 秒"));
    EXPECT_TRUE(waiting.empty());
}

} // namespace
