// Estimates of the work a library function does in C, where no instruction is counted, in work
// units (one unit: one step of a pattern search over one subject byte), so that a guard can
// refuse a call before it starts rather than wait for it.
#pragma once

#include <cstddef>
#include <limits>

namespace Prelk::Lua {

// The most steps a search for `pattern` in a subject of `subjectSize` bytes can take (an upper
// bound, tight enough for ordinary patterns): the starting positions times the choices of the
// pattern's repeated items, each bounded by the longest run of subject bytes its class accepts,
// times the cost of comparing each back reference ("%1") against the rest of the subject.
// `plain` is a plain find (no pattern items), which compares at every position. `anchorable`:
// a leading '^' anchors the search (not so for gmatch). The estimate scans the subject once for
// each repeated item; past `limit` units (of the estimate, or of that scanning, which a search
// with as many items does at least as often) it stops and answers infinity.
double PatternWork(const char* subject, size_t subjectSize, const char* pattern,
                   size_t patternSize, bool plain, bool anchorable = true,
                   double limit = std::numeric_limits<double>::infinity());

// The work of sorting `count` values without a comparison function: count x log2(count)
// comparisons, each worth several pattern steps, and longer for strings (`longestString`
// bytes at most) compared byte by byte.
double SortWork(size_t count, size_t longestString);

// The work of string.rep: one buffer append a copy, each worth several pattern steps.
double RepWork(double copies);

}  // namespace Prelk::Lua
