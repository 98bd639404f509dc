// The engine on the drawing-bound calculation's workload: one expression, evaluated once
// per row with two text variables bound to texts that differ in every row (and, apart,
// to texts that repeat). The same rows
// through muparser, with the numbers read by strtod after the same filtering, are the
// peer. Per-row and per-text times are the counters "per_row" and "per_text".
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <muParser.h>

#include "expr/Expression.h"
#include "expr/StringTable.h"

namespace {

struct Rows {
  std::vector<std::string> a;  // "3600", "3601", ...
  std::vector<std::string> b;  // "L=4", "L=5", ...
};

const Rows& MakeRows(std::size_t count) {
  static std::vector<std::pair<std::size_t, Rows>> made;
  for (const auto& [size, rows] : made) {
    if (size == count) return rows;
  }
  Rows rows;
  rows.a.reserve(count);
  rows.b.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    rows.a.push_back(std::to_string(3600 + i));
    rows.b.push_back("L=" + std::to_string(4 + i));
  }
  made.emplace_back(count, std::move(rows));
  return made.back().second;
}

void PerRow(benchmark::State& state, std::size_t rows) {
  state.counters["per_row"] =
      benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

void BM_EngineRows(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const Rows& rows = MakeRows(count);
  for (auto _ : state) {
    Expression engine;
    engine.SetExpression("=a*b/1000");
    double total = 0;
    for (std::size_t i = 0; i < count; ++i) {
      engine.SetVariableText("a", rows.a[i]);
      engine.SetVariableText("b", rows.b[i]);
      total += ToNumber(engine.Evaluate());
    }
    benchmark::DoNotOptimize(total);
  }
  PerRow(state, count);
}

// The same with texts that repeat as a drawing's do: a thousand distinct values in each
// column, so that what the engine keeps per text, not the search, is measured.
void BM_EngineRepeatedRows(benchmark::State& state) {
  constexpr std::size_t kDistinct = 1000;
  const auto count = static_cast<std::size_t>(state.range(0));
  const Rows& rows = MakeRows(kDistinct);
  for (auto _ : state) {
    Expression engine;
    engine.SetExpression("=a*b/1000");
    double total = 0;
    for (std::size_t i = 0; i < count; ++i) {
      engine.SetVariableText("a", rows.a[i % kDistinct]);
      engine.SetVariableText("b", rows.b[(i * 7) % kDistinct]);
      total += ToNumber(engine.Evaluate());
    }
    benchmark::DoNotOptimize(total);
  }
  PerRow(state, count);
}

// The engine's number filter: digits, ".", "+", "-", only after the last "=" or ":"
// that is not the final byte.
std::string Filter(const std::string& text) {
  std::string kept;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if ((c == '=' || c == ':') && i + 1 < text.size()) {
      kept.clear();
    } else if ((c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-') {
      kept += c;
    }
  }
  return kept;
}

void BM_MuparserRows(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const Rows& rows = MakeRows(count);
  for (auto _ : state) {
    mu::Parser parser;
    double a = 0;
    double b = 0;
    parser.DefineVar("a", &a);
    parser.DefineVar("b", &b);
    parser.SetExpr("a*b/1000");
    double total = 0;
    for (std::size_t i = 0; i < count; ++i) {
      a = std::strtod(Filter(rows.a[i]).c_str(), nullptr);
      b = std::strtod(Filter(rows.b[i]).c_str(), nullptr);
      total += parser.Eval();
    }
    benchmark::DoNotOptimize(total);
  }
  PerRow(state, count);
}

void BM_Intern(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const Rows& rows = MakeRows(count);
  for (auto _ : state) {
    CStringTable table;
    for (const std::string& text : rows.b) benchmark::DoNotOptimize(table.Intern(text));
  }
  state.counters["per_text"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_EngineRows)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineRepeatedRows)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MuparserRows)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Intern)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
