// Timers on the platform clock, microtasks and console routing.

#include "tests/script/script_runtime_fixture.h"

#include <chrono>

namespace zol::testing_support {
namespace {

using std::chrono::milliseconds;

// Each test gets a started runtime, and in these tests the clock moves only through advance. A
// check can therefore sit exactly one millisecond before or on a deadline without any real
// waiting.
class TimersTest : public ScriptRuntimeTest {
 protected:
  TimersTest() { start("AppRegistry.registerComponent('ZOLMobile', () => {});"); }
  void advance(milliseconds by) { environment.dispatch().advance(by); }
};

TEST_F(TimersTest, ChecksThatTimeoutsFireOnlyWhenTheClockReachesThemInOrder) {
  // The late timer is registered first, so a fired list in due order can't be mistaken for
  // registration order. The closing 0 makes the script's result a plain number instead of whatever
  // the last call returns.
  eval(R"(
    globalThis.fired = [];
    setTimeout(() => fired.push('late'), 200);
    setTimeout((a, b) => fired.push(a + b), 100, 'ear', 'ly');
    const cancelled = setTimeout(() => fired.push('cancelled'), 50);
    clearTimeout(cancelled);
    0)");
  EXPECT_EQ(eval("fired"), Value::array());
  advance(milliseconds(99));
  EXPECT_EQ(eval("fired"), Value::array());
  // 99 + 1 reaches exactly 100 ms, where the two extra setTimeout arguments arrive as 'ear' and
  // 'ly'. The timer cleared at 50 ms would already have shown up in the check at 99.
  advance(milliseconds(1));
  EXPECT_EQ(eval("fired"), Value::array({"early"}));
  advance(milliseconds(500));
  EXPECT_EQ(eval("fired"), Value::array({"early", "late"}));
}

TEST_F(TimersTest, ChecksThatIntervalsRepeatUntilCleared) {
  eval(R"(
    globalThis.ticks = 0;
    globalThis.interval = setInterval(() => { if (++ticks === 3) clearInterval(interval); }, 10);
    0)");
  // 25 ms covers the ticks at 10 and 20.
  advance(milliseconds(25));
  EXPECT_EQ(eval("ticks"), 2);
  // The third tick, at 30 ms, clears the interval from inside its own callback. At 125 ms an
  // interval still running would have counted 12.
  advance(milliseconds(100));
  EXPECT_EQ(eval("ticks"), 3);
}

TEST_F(TimersTest, ChecksThatMicrotasksRunBeforeTheNextTimer) {
  eval(R"(
    globalThis.order = [];
    setTimeout(() => order.push('timer'), 0);
    queueMicrotask(() => order.push('microtask'));
    Promise.resolve().then(() => order.push('promise'));
    order.push('sync');
    0)");
  // The clock stays where it is, since a zero-delay timer is already due. Both microtasks must
  // still come before it, in the order they were queued.
  advance(milliseconds(0));
  EXPECT_EQ(eval("order"), Value::parse(R"(["sync", "microtask", "promise", "timer"])"));
}

TEST_F(TimersTest, ChecksThatAThrowingTimerIsLoggedAndOthersStillRun) {
  eval("globalThis.ok = false; setTimeout(() => { throw new Error('timer broke'); }, 1); setTimeout(() => { ok = true; }, 2); 0");
  // One advance covers both deadlines, so the error thrown at 1 ms has to be contained for the
  // timer at 2 ms to run.
  advance(milliseconds(5));
  EXPECT_EQ(logs.count(LogLevel::Error, "timer broke"), 1u);
  EXPECT_EQ(eval("ok"), true);
}

TEST_F(TimersTest, ChecksThatOutOfRangeNumbersAreHarmless) {
  // A delay of 1e300 must not wrap round to a time already past, and -5 counts as due at once, so
  // exactly one timer fires. The clear calls name ids that were never handed out and must not
  // cancel that one.
  eval(R"(
    globalThis.fired = 0;
    setTimeout(() => fired++, 1e300);
    setTimeout(() => fired++, -5);
    clearTimeout(-1); clearTimeout(1e300); clearTimeout(NaN);
    UIManager.setChildren(1e300, [NaN, -1e300, 2]);
    UIManager.setFrame(Infinity, {x: 'a'});
    0)");
  advance(milliseconds(1));
  EXPECT_EQ(eval("fired"), 1);
}

TEST_F(TimersTest, ChecksThatConsoleLogGoesToStdoutAndWarningsAndErrorsToStderrOneLineEach) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // The raw string passes \n to the script as an escape, so the logged message holds a real line
  // break. The output must show it as a backslash and an n to stay on one line.
  eval(R"(console.log('hello', 1, {a: [2]}); console.warn('careful'); console.error('bad\nthing'); 0)");
  std::string out = ::testing::internal::GetCapturedStdout();
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "hello 1 {\"a\":[2]}\n");
  // Stderr is searched, not compared whole, so other lines there don't fail the test.
  EXPECT_NE(err.find("careful\n"), std::string::npos);
  EXPECT_NE(err.find("bad\\nthing\n"), std::string::npos);
  EXPECT_EQ(out.find("careful"), std::string::npos);
}

}  // namespace
}  // namespace zol::testing_support
