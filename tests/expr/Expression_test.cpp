/*
 * Drives the expression engine from outside: SetExpression checks, wraps and tokenizes an input,
 * variables are bound by name, and Evaluate or EvaluateFor runs the tokens and returns the value
 * of a variable. Failures arrive as ExpressionExcept, so a test compares either a result or the
 * text that MessageOf catches. Many table tests build a new Expression for each row, because ans,
 * bound values and known names outlive a SetExpression call. The tests about that carried state
 * keep one engine, and there the order of the statements is part of what is checked.
 */
#include "expr/Expression.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/expr/ExprTestSupport.h"

namespace {

using Names = std::vector<std::string>;

// Operators of equal priority group from the left, so 2^3^2 is 8^2 = 64, and % binds tighter than
// *, so 2*10%4 is 2*2 = 4. A leading sign acts as a subtraction from zero: -2^2 is 0-4 = -4, while
// (-2)^2 is 4. The row 2*ans+1 gives 1 because ans starts at 0 in a new engine.
TEST(ExpressionTest, OperatorsAndPriorities) {
  struct Case {
    std::string input;
    double expected;
  } cases[] = {
      {"=2+3*4", 14},      {"=(2+3)*4", 20},       {"=7-2-1", 4},
      {"=8/2/2", 2},       {"=2^3^2", 64},         {"=2*10%4", 4},
      {"=10-2^2*2", 2},    {"=2*(3+4)*5", 70},     {"=7%3*2", 2},
      {"=-5", -5},         {"=-(-3)", 3},          {"=-2^2", -4},
      {"=(-2)^2", 4},      {"=3*(-2)", -6},        {"=+7", 7},
      {"=1 + 2", 3},       {"=\t1+\x81\x40 2", 3}, {"=1e5", 100000},
      {"=1.5E-3", 0.0015}, {"=.5+5.", 5.5},        {"=2.5e+1", 25},
      {"=SQRT(4)", 2},     {"=sin(30)+2", 2.5},    {"=abs(-2)", 2},
      {"=3<*>2", 6},       {"ans=9-1", 8},         {"=2*ans+1", 1},
      {"=-7%3", -1},       {"=5-(2)", 3},          {"=atan2(0,-(1))", 3.14159265358979312},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Expression engine;
    try {
      EXPECT_DOUBLE_EQ(ToNumber(SetAndEvaluate(engine, c.input)), c.expected);
    } catch (const ExpressionExcept& e) {
      // Reporting the message here fails just this row and lets the loop go on; an exception that
      // left the test body would skip the remaining rows.
      ADD_FAILURE() << e.Message();
    }
  }
}

TEST(ExpressionTest, TextResults) {
  // The & operator ranks below arithmetic, so 1+2&3 joins "3" and "3". Numbers become text with up
  // to 12 significant digits, as 1/3 shows. In the row of raw bytes the expected literal is split
  // before its "1", since a hex escape would otherwise take that digit as part of itself.
  struct Case {
    std::string input;
    std::string expected;
  } cases[] = {
      {"=\"ab\"&\"c\"", "abc"},
      {"=1+2&3", "33"},
      {"=\"x\"&1", "x1"},
      {"=\"(x\"&\")\"", "(x)"},
      {"=\"\"&\"\"", ""},
      {"=\"L\"&2*3&\"m\"", "L6m"},
      {"=\"a b\"", "a b"},
      {"=\"\xb8\xd6\"&1",
       "\xb8\xd6"
       "1"},
      {"=1/3&\"\"", "0.333333333333"},
      {"=-2.5&(1e14)", "-2.51e14"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Expression engine;
    try {
      const Value result = SetAndEvaluate(engine, c.input);
      // The kind is checked apart from the characters because ToText also renders numbers: a
      // numeric 33 would pass the text comparison for 1+2&3.
      EXPECT_EQ(result.kind, ValueKind::kText);
      EXPECT_EQ(ToText(result), c.expected);
    } catch (const ExpressionExcept& e) {
      ADD_FAILURE() << e.Message();
    }
  }
}

TEST(ExpressionTest, EachMessageWithItsTrigger) {
  // Equals signs and brackets are counted inside quotes too, which is why "a=b" as a quoted text
  // is refused. Quoted brackets can also make the count come out even, as in "("&1), and the
  // mismatch is still reported. A sign directly after an operator, as in 2*-3, is not turned into
  // a subtraction from zero and ends as a malformed expression.
  struct Case {
    std::string input;
    std::u8string message;
    std::string dump;  // appended to the message
  } cases[] = {
      {"", u8"表达式不能为空", ""},
      {"=", u8"表达式不能为空", ""},
      {"x=", u8"表达式不能为空", ""},
      {"=1=2", u8"有多个等于符号", ""},
      {"=x=1", u8"有多个等于符号", ""},
      {"=\"a=b\"", u8"有多个等于符号", ""},
      {"=(1", u8"括号不匹配", ""},
      {"=1)", u8"括号不匹配", ""},
      {"=)1(", u8"括号不匹配", ""},
      {"=\")\"", u8"括号不匹配", ""},
      {"=\"(\"&1)", u8"括号不匹配", ""},
      {"=\"(((\"&1)))", u8"括号不匹配", ""},
      {"=a b", u8"变量a使用不正确", ""},
      {"=a1.b!", u8"变量a1.b使用不正确", ""},
      {"=1e", u8"数值表示有误", ""},
      {"=2e*3", u8"数值表示有误", ""},
      {"=1.2.3", u8"数字错误", ""},
      {"=1e3.5", u8"数字错误", ""},
      {"=1e400", u8"数字错误", ""},
      {"=sqr(4)", u8"未知函数sqr", ""},
      {"=Sqr(4)", u8"未知函数Sqr", ""},
      {"=pow(2,3)", u8"未知函数pow", ""},
      {"=atan2(1)", u8"参数个数不匹配", "((ans)=(([F4](1)))"},
      {"=mid(\"ab\",1)", u8"参数个数不匹配", "((ans)=(([F9](ab)(1)))"},
      {"=1,2", u8"清栈不平衡", "((ans)=(1)(2))"},
      {"=1234567,2", u8"清栈不平衡", "((ans)=(1.23457e+06)(2))"},
      {"=power(2,3,4)", u8"清栈不平衡", "((ans)=(([F4](2)(3)(4))))"},
      {"=\"ab", u8"清栈不平衡", "((ans)=(ab))"},
      {"=1+", u8"表达式有误", ""},
      {"=*2", u8"表达式有误", ""},
      {"=2*-3", u8"表达式有误", ""},
      {"=1/0", u8"除零异常", ""},
      {"=1/(2-2)", u8"除零异常", ""},
      {"=a+1", u8"变量a未定义", ""},
      {"=\"x\"*2", u8"数字错误", ""},
      {"=1&1e307*100", u8"数字错误", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Expression engine;
    // Setting and evaluating share one action, so a row does not say which of the two raises. The
    // comparison covers the whole message, including the dump where there is one.
    EXPECT_EQ(MessageOf([&] { SetAndEvaluate(engine, c.input); }), Narrow(c.message) + c.dump);
  }
}

TEST(ExpressionTest, TokenListOfCallsSignsAndVariables) {
  // The count is that of the pieces in the dump. A variable takes three tokens, its name and a
  // bracket on each side, and a comma becomes a closing and an opening bracket, so atan2(1,2)
  // dumps as ([F4](1)(2)). A sign gains a 0 in front in the tokens, while the wrapped text keeps
  // it as typed: -(-3) becomes 0-(0-3).
  struct Case {
    std::string input;
    std::string wrapped;
    std::string dump;
    std::size_t count;
  } cases[] = {
      {"=sin(30)+2", "(ans=(sin(30)+2))", "((ans)=(([F3](30))+2))", 16},
      {"=atan2(1,2)", "(ans=(atan2(1,2)))", "((ans)=(([F4](1)(2))))", 17},
      {"=-(-3)", "(ans=(-(-3)))", "((ans)=(0-(0-3)))", 15},
      {"x=pi()", "(x=(pi()))", "((x)=(([F2]())))", 13},
      {"=a&\"q\"", "(ans=(a&\"q\"))", "((ans)=((a)&q))", 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Expression engine;
    engine.SetExpression(c.input);
    EXPECT_EQ(engine.WrappedExpression(), c.wrapped);
    EXPECT_EQ(DumpTokens(engine.Tokens()), c.dump);
    EXPECT_EQ(engine.Tokens().size(), c.count);
  }
}

TEST(ExpressionTest, UnboundNamesAndBinding) {
  Expression engine;
  engine.SetExpression("=a+b+a*ans");
  // Names are listed once, in order of first appearance, and ans is left out because it has a
  // value from the start.
  EXPECT_EQ(engine.UnboundVariables(), (Names{"a", "b"}));
  // A name that no expression has mentioned cannot be bound, so SetExpression has to come before
  // the bindings.
  EXPECT_EQ(MessageOf([&] { engine.SetVariableNumber("c", 1); }), Narrow(u8"变量c未定义"));
  engine.SetVariableNumber("a", 1);
  EXPECT_EQ(engine.UnboundVariables(), (Names{"b"}));
  engine.SetVariableNumber("a", 2);
  // A text with a label still serves as a number: "L=3500" reads as 3500, which makes the sum
  // 2+3500+2*0 = 3502.
  engine.SetVariableText("b", "L=3500");
  EXPECT_TRUE(engine.UnboundVariables().empty());
  EXPECT_EQ(ToNumber(engine.Evaluate()), 3502);

  // Values survive a new expression; bound names are no longer unbound, new ones are.
  engine.SetExpression("=a*b+c+B");
  // Names are case-sensitive, so B is a new variable although b is bound. With a = 2 and b = 3500
  // kept, the result is 7000+0.5+0.25.
  EXPECT_EQ(engine.UnboundVariables(), (Names{"c", "B"}));
  engine.SetVariableNumber("c", 0.5);
  engine.SetVariableNumber("B", 0.25);
  EXPECT_EQ(ToNumber(engine.Evaluate()), 7000.75);
}

TEST(ExpressionTest, AnsCarriesThePreviousResult) {
  Expression engine;
  engine.SetExpression("=ans+a");
  std::vector<double> results;
  // The expression is set once and run three times, each run adding to the ans left by the one
  // before: 0+1, 1+2, 3+3.
  for (const char* text : {"1", "2", "3"}) {
    engine.SetVariableText("a", text);
    results.push_back(ToNumber(engine.Evaluate()));
  }
  EXPECT_EQ(results, (std::vector<double>{1, 3, 6}));
}

// Reading a variable alone returns its text unchanged; adding 0 is enough to force the conversion
// to a number.
TEST(ExpressionTest, TextVariableStaysTextUntilArithmetic) {
  Expression engine;
  engine.SetExpression("=a");
  engine.SetVariableText("a", "12");
  const Value plain = engine.Evaluate();
  EXPECT_EQ(plain.kind, ValueKind::kText);
  EXPECT_EQ(ToText(plain), "12");
  engine.SetExpression("=a+0");
  const Value sum = engine.Evaluate();
  EXPECT_EQ(sum.kind, ValueKind::kNumber);
  EXPECT_EQ(sum.number, 12);
}

// Bound texts are interned only when an index is asked for, yet every index handed out
// and the table's size are those of interning each text when it is bound: the model
// interns the tokenizer's names, each row's texts and each text result in that order.
TEST(ExpressionTest, TextIndicesAreThoseOfInterningAtEachBinding) {
  struct Row {
    const char* a;
    const char* b;
  } rows[] = {
      {"3", "L=4"}, {"3", "5"}, {"L=4", "3"}, {"5", "5"}, {"35", ""}, {"", "35"}, {"x", "ab"},
  };
  std::vector<std::string> model;
  // Returns the index of a known text or appends it, so an index is the position of first
  // appearance. In the first run ans, a and b take 0 to 2, the first row's "3" and "L=4" take 3
  // and 4, and their join "3L=4" takes 5.
  const auto intern = [&](const std::string& text) {
    const auto it = std::find(model.begin(), model.end(), text);
    if (it != model.end()) return static_cast<std::uint32_t>(it - model.begin());
    model.push_back(text);
    return static_cast<std::uint32_t>(model.size() - 1);
  };
  Expression engine;
  // The model starts empty and is compared with the table by size, so the table must hold nothing
  // yet when the first expression is set. Neither is reset between runs: the literal "35" of the
  // last run already has an index from the join of "3" and "5" in the first.
  CStringTable& table = *CurrentStringTable();
  struct Run {
    const char* input;
    std::vector<std::string> names;  // interned by the tokenizer, in order
    bool textResult;                 // else the rows' texts are only read as numbers
  } runs[] = {
      {"=a&b", {"ans", "a", "b"}, true},
      {"=b", {"ans", "b"}, true},
      {"=a*1+b", {"ans", "a", "b"}, false},
      {"=\"35\"&a", {"ans", "35", "a"}, true},
  };
  for (const Run& run : runs) {
    engine.SetExpression(run.input);
    for (const std::string& name : run.names) intern(name);
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(run.input) + " with a=" + row.a + ", b=" + row.b);
      // Binding a is accepted even in the run of "=b", since the first expression made the name
      // known.
      engine.SetVariableText("a", row.a);
      engine.SetVariableText("b", row.b);
      intern(row.a);
      const std::uint32_t b = intern(row.b);
      Value result;
      try {
        result = engine.Evaluate();
      } catch (const ExpressionExcept& e) {
        // A raise is acceptable just in the numeric run, where a text such as "x" has no number in
        // it. The row's texts are in the model by then, so the size check after the rows still
        // covers them.
        EXPECT_FALSE(run.textResult) << e.Message();
        continue;
      }
      if (!run.textResult) continue;
      const std::string joined = ToText(result);
      ASSERT_EQ(result.kind, ValueKind::kText);
      EXPECT_FALSE(result.held);
      // A lone variable must hand back the index its text got when bound, while a join is interned
      // as a new text after both operands. The input is compared as a std::string because
      // comparing two char pointers would compare addresses.
      const std::uint32_t expected = run.input == std::string("=b") ? b : intern(joined);
      EXPECT_EQ(result.text, expected);
      EXPECT_EQ(table.Text(result.text), model[expected]);
    }
    EXPECT_EQ(table.Size(), model.size()) << run.input;
  }
}

// Evaluate reads ans, which does not exist until an expression has it as its target or mentions
// it. A result assigned to another name is therefore fetched with EvaluateFor.
TEST(ExpressionTest, TargetVariablesAndEvaluateFor) {
  Expression fresh;
  EXPECT_EQ(MessageOf([&] { fresh.Evaluate(); }), Narrow(u8"变量ans不存在"));
  fresh.SetExpression("x=1+2");
  EXPECT_EQ(fresh.TargetName(), "x");
  EXPECT_EQ(MessageOf([&] { fresh.Evaluate(); }), Narrow(u8"变量ans不存在"));
  EXPECT_EQ(ToNumber(fresh.EvaluateFor("x")), 3);
  EXPECT_EQ(MessageOf([&] { fresh.EvaluateFor("y"); }), Narrow(u8"变量y不存在"));
  // The target of the second expression reads the value the first one left.
  fresh.SetExpression("x=x*10");
  EXPECT_EQ(ToNumber(fresh.EvaluateFor("x")), 30);
}

TEST(ExpressionTest, WhatSurvivesAFailure) {
  Expression engine;
  engine.SetExpression("=a+1");
  const std::string wrapped = engine.WrappedExpression();
  const std::size_t tokens = engine.Tokens().size();

  // Input checks change nothing.
  for (const char* input : {"=(1", "y=1=2", "y="}) {
    SCOPED_TRACE(input);
    EXPECT_NE(MessageOf([&] { engine.SetExpression(input); }), "(no error)");
    EXPECT_EQ(engine.WrappedExpression(), wrapped);
    EXPECT_EQ(engine.Tokens().size(), tokens);
    EXPECT_EQ(engine.UnboundVariables(), (Names{"a"}));
    EXPECT_EQ(MessageOf([&] { engine.EvaluateFor("y"); }), Narrow(u8"变量y不存在"));
  }

  // A tokenizing failure empties the token list, keeps the target and what was collected.
  EXPECT_EQ(MessageOf([&] { engine.SetExpression("t=p+q+sqr(1)"); }), Narrow(u8"未知函数sqr"));
  EXPECT_TRUE(engine.Tokens().empty());
  EXPECT_EQ(engine.UnboundVariables(), (Names{"p", "q"}));
  // The failed input had already created its target t, so reading it gives the starting value 0
  // instead of an undefined-variable error.
  EXPECT_EQ(ToNumber(SetAndEvaluate(engine, "=t")), 0);

  // The assignment comes before the balance check, and a failure leaves no stale operands.
  EXPECT_EQ(MessageOf([&] { SetAndEvaluate(engine, "=1,2"); }),
            Narrow(u8"清栈不平衡") + "((ans)=(1)(2))");
  // The failed run of 1,2 had assigned its last operand, so ans is 2. The division by zero that
  // follows fails before its assignment, which leaves that 2 for the final 2+1.
  EXPECT_EQ(ToNumber(SetAndEvaluate(engine, "=ans")), 2);
  EXPECT_EQ(MessageOf([&] { SetAndEvaluate(engine, "=ans/0"); }), Narrow(u8"除零异常"));
  EXPECT_EQ(ToNumber(SetAndEvaluate(engine, "=ans+1")), 3);
}

// Where a run fails depends on the values met on the way: a bad value raises where it is
// converted, before a fault of the expression's shape further on is reached.
TEST(ExpressionTest, ValueFaultsComeBeforeLaterShapeFaults) {
  // Each pair of rows runs one expression with a bad and a good value of a. With "x" the
  // conversion fails first; with a number the run gets far enough to meet the leftover operand,
  // bracket mismatch, missing operand or zero divisor.
  struct Case {
    std::string input;
    std::string a;
    std::u8string message;
    bool dumped;  // the message carries the token dump
  } cases[] = {
      {"=sin(a) 1", "x", u8"数字错误", false},
      {"=sin(a) 1", "0", u8"清栈不平衡", true},
      {"=sin(a)&\"(\"&1)", "x", u8"数字错误", false},
      {"=sin(a)&\"(\"&1)", "0", u8"括号不匹配", false},
      {"=a*2+", "x", u8"数字错误", false},
      {"=a*2+", "3", u8"表达式有误", false},
      {"=a/(a-a)", "x", u8"数字错误", false},
      {"=a/(a-a)", "2", u8"除零异常", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input + " with a=" + c.a);
    Expression engine;
    // Setting and binding stay outside MessageOf, so the expected message has to come from
    // Evaluate and these malformed inputs must get through SetExpression.
    engine.SetExpression(c.input);
    engine.SetVariableText("a", c.a);
    const std::string dump = c.dumped ? DumpTokens(engine.Tokens()) : "";
    EXPECT_EQ(MessageOf([&] { engine.Evaluate(); }), Narrow(c.message) + dump);
  }
}

// Variables bound after SetExpression, rebound row by row, are read afresh at every run,
// and a failed row leaves nothing behind for the next.
TEST(ExpressionTest, EachRunReadsTheCurrentBindings) {
  Expression engine;
  engine.SetExpression("=a*b");
  EXPECT_EQ(MessageOf([&] { engine.Evaluate(); }), Narrow(u8"变量a未定义"));
  engine.SetVariableText("a", "2");
  EXPECT_EQ(MessageOf([&] { engine.Evaluate(); }), Narrow(u8"变量b未定义"));
  // Rows build on one another: the third keeps a = 5 from the second and gives 5*0.5 = 2.5. Bound
  // text is not read like a literal: "1e3" counts as 13, so the last row is 13*0.25 = 3.25.
  struct Row {
    const char* a;  // null: a keeps its value
    double b;
    const char* result;
    std::u8string message;  // instead of a result
  } rows[] = {
      {nullptr, 3, "6", u8""},      {"L=5", 3, "15", u8""},  {nullptr, 0.5, "2.5", u8""},
      {"x", 0.5, "", u8"数字错误"}, {"-4", 0.5, "-2", u8""}, {"1e3", 0.25, "3.25", u8""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("a=") + (row.a != nullptr ? row.a : "(kept)"));
    if (row.a != nullptr) engine.SetVariableText("a", row.a);
    engine.SetVariableNumber("b", row.b);
    if (row.message.empty()) {
      EXPECT_EQ(ToText(engine.Evaluate()), row.result);
    } else {
      EXPECT_EQ(MessageOf([&] { engine.Evaluate(); }), Narrow(row.message));
    }
  }
  // Both bindings of the last row carry over to the new expression: 0.25-13 = -12.75.
  engine.SetExpression("=b-a");
  EXPECT_EQ(ToText(engine.Evaluate()), "-12.75");
}

// A long and deeply nested input runs without recursion limits or quadratic work.
TEST(ExpressionTest, DeepBracketsAndLongInputs) {
  constexpr int kDepth = 100000;
  Expression engine;
  const std::string nested = "=" + std::string(kDepth, '(') + "1" + std::string(kDepth, ')');
  EXPECT_EQ(ToNumber(SetAndEvaluate(engine, nested)), 1);
  std::string sum = "=0";
  for (int i = 0; i < kDepth; ++i) sum += "+1";
  EXPECT_EQ(ToNumber(SetAndEvaluate(engine, sum)), kDepth);
  std::string calls = "=";
  // The sign follows the innermost opening bracket, so the core is 0-1 and the thousand nested
  // calls turn -1 into 1.
  for (int i = 0; i < 1000; ++i) calls += "abs(";
  calls += "-1" + std::string(1000, ')');
  EXPECT_EQ(ToNumber(SetAndEvaluate(engine, calls)), 1);
}

// More variables than any shortcut holds, rebound row after row.
TEST(ExpressionTest, ManyVariablesKeepTheirOwnValues) {
  constexpr int kCount = 20;
  std::string input = "=0";
  // Each variable has its own power of two as weight, so a value read from the wrong variable
  // changes the sum. The total stays below 2^20, which a double holds exactly.
  for (int i = 0; i < kCount; ++i) input += "+v" + std::to_string(i) + "*" + std::to_string(1 << i);
  Expression engine;
  engine.SetExpression(input);
  ASSERT_EQ(engine.UnboundVariables().size(), static_cast<std::size_t>(kCount));
  for (int row = 0; row < 3; ++row) {
    double expected = 0;
    for (int i = 0; i < kCount; ++i) {
      // The pattern shifts with the row, so a value left over from the row before would show. Row
      // 0 switches on v0, v3 up to v18, which adds up to 299593.
      const bool on = ((i + row) % 3) == 0;
      engine.SetVariableText("v" + std::to_string(i), on ? "x=1" : "0");
      if (on) expected += 1 << i;
    }
    EXPECT_EQ(ToNumber(engine.Evaluate()), expected) << row;
  }
}

// One engine holds x and ans side by side, and running an expression changes just its target. x=5
// gives 5, =x+1 puts 6 in ans and leaves x alone, and x=ans*10 makes x 60 while ans stays 6.
TEST(ExpressionTest, TargetChangesBetweenExpressions) {
  Expression engine;
  engine.SetExpression("x=5");
  EXPECT_EQ(MessageOf([&] { engine.Evaluate(); }), Narrow(u8"变量ans不存在"));
  EXPECT_EQ(ToNumber(engine.EvaluateFor("x")), 5);
  engine.SetExpression("=x+1");
  EXPECT_EQ(ToNumber(engine.Evaluate()), 6);
  EXPECT_EQ(ToNumber(engine.EvaluateFor("x")), 5);
  engine.SetExpression("x=ans*10");
  EXPECT_EQ(ToNumber(engine.EvaluateFor("x")), 60);
  EXPECT_EQ(ToNumber(engine.EvaluateFor("ans")), 6);
}

// Two hundred thousand distinct names: collecting them must not compare each with all.
TEST(ExpressionTest, ThousandsOfUnboundNamesInOrder) {
  constexpr int kCount = 200000;
  std::string input = "=n0";
  for (int i = 1; i < kCount; ++i) input += "+n" + std::to_string(i);
  // The repeated n0 must not be listed again, so the size stays at kCount and the last name is
  // still that of the highest number.
  input += "+n0";
  Expression engine;
  engine.SetExpression(input);
  const Names names = engine.UnboundVariables();
  ASSERT_EQ(names.size(), static_cast<std::size_t>(kCount));
  EXPECT_EQ(names.front(), "n0");
  EXPECT_EQ(names[12345], "n12345");
  EXPECT_EQ(names.back(), "n" + std::to_string(kCount - 1));
}

TEST(ExpressionTest, FindEntry) {
  Expression engine;
  EXPECT_EQ(MessageOf([&] { engine.FindEntry(""); }), Narrow(u8"得到处理器失败"));
  EXPECT_EQ(MessageOf([&] { engine.FindEntry("Nope"); }), Narrow(u8"未知函数Nope"));
  // A higher priority binds tighter; = has the lowest, -1, so the assignment comes after the rest
  // of the expression. Function names are found in upper or mixed case, as SIN and Mid show,
  // though an unknown name is reported as it was typed.
  struct Case {
    std::string name;
    std::int32_t arity, priority, callKind;
  } cases[] = {
      {"^", 2, 4, kOperator},
      {"%", 2, 3, kOperator},
      {"*", 2, 2, kOperator},
      {"/", 2, 2, kOperator},
      {"+", 2, 1, kOperator},
      {"-", 2, 1, kOperator},
      {"&", 2, 0, kOperator},
      {",", 2, 0, kOperator},
      {"=", 2, -1, kOperator},
      {"SIN", 1, 0, kRealOfReal},
      {"Mid", 3, 0, kTextOfTextAndTwoIntegers},
      {"pi", 0, 0, kRealOfNothing},
      {"len", 1, 0, kIntegerOfText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FunctionEntry entry = engine.FindEntry(c.name);
    EXPECT_EQ(entry.arity, c.arity);
    EXPECT_EQ(entry.priority, c.priority);
    EXPECT_EQ(entry.callKind, c.callKind);
  }
}

}  // namespace
