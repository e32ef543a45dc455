#pragma once

// The indexed full-text search over a large scrapbook, against ripgrep and find:
//   search-indexed/rg:     a search with no hit from the root of a collapsed tree, index
//                          current / `rg -l -F` for the same word
//   first-hit-indexed/rg:  a search whose only hit is the last scrap of the walk / `rg -l -F`
//   index-build/rg:        a full build of the index from nothing / `rg -l -F` with no hit
//   index-check/find:      the up-to-date check on unchanged scraps / `find <root>`
//   first-search/rg:       a program just started searching at once, to the hit in the last
//                          scrap / `rg -l -F` for the same word
//   first-search-stall/rg: the longest busy spell of the interface thread meanwhile / the same
//   all-hits/rg:           the すべて検索 list of 1,000 hits, until it is complete / `rg -F`
//                          printing the same 1,000 lines
// The scrapbook (50,000 scraps of 2-12 KB of varied Japanese and English text in 250 folders)
// is made once in <base>/large and kept there for further runs.

#include <QString>

// Prints the figures; false when something did not work as it must.
bool RunIndexedSearchBench(const QString& strBase);
