// "Solve CRC from samples" for the results window: the solver on a thread of
// its own, behind the progress dialog when it takes longer than a moment.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <vector>

#include "workbench/crc_solve.h"

namespace sumvane {

using CrcSolver = std::function<workbench::SolveResult(const std::vector<workbench::CrcSample>& samples,
                                                       const workbench::SolveOptions& options)>;

// How long a solve may run before the progress dialog shows.
inline constexpr DWORD kSolveMomentMs = 250;

// The solver's result, or nothing when the user cancelled the progress
// dialog (owned by `owner`). Throws what the solver throws, or what running
// the dialog or the thread throws; the thread has ended whenever this
// returns.
std::optional<workbench::SolveResult> SolveBehindProgress(HWND owner, std::vector<workbench::CrcSample> samples,
                                                          const CrcSolver& solver = workbench::SolveCrc);

}  // namespace sumvane
