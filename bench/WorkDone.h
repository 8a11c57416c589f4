#pragma once
// A figure compared with a baseline means something only when both sides did the work they are
// timed for: a frame of a document not open yet, or of a list that realised no rows, is quick and
// proves nothing. Each side checks its own work and reports an error in place of its figures when
// it did none.
#include <benchmark/benchmark.h>

namespace bench {

// Marks the run as failed with `what` unless `done`, and answers `done`. The loop that asked
// leaves at once on false (the library finishes the iteration in hand otherwise); not to be
// called while the timing is paused.
inline bool requireWork(benchmark::State& state, bool done, const char* what) {
    if (!done && !state.error_occurred()) state.SkipWithError(what);
    return done;
}

}  // namespace bench
