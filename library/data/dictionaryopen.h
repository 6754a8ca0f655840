#pragma once
// Opening tables without disturbing the caller's work areas, and opening a
// table with the index files the dictionary FILEDICT.DBS lists for it
// (FILE_NAME: index names that begin with their table's name, consecutive).

#include <string>

#include "runtime/core/array.h"
#include "runtime/core/value.h"

// Makes cDbName's area current, opening it (as NetUse with cMode) when no
// area has that alias; cIndex becomes its only index and nOrder its order when
// given. The state to hand to MySetState: {caller's area, order, record,
// table's area, opened here, its order and record before}.
rt::ArrayPtr MyOpenFile(const std::string& cDbName, const rt::Value& cMode = {}, const rt::Value& cIndex = {},
                        const rt::Value& nOrder = {});
// Closes the table MyOpenFile opened, or puts its order and record back, then
// makes the caller's area current with its order and record.
void MySetState(const rt::ArrayPtr& xState);
// Opens cFS (in the folder cPath, default the current one) shared under its
// name, with every index the dictionary lists for it whose file exists. False
// when the table is missing or cannot be opened in 120 s; the caller's area is
// then current. Without a dictionary the table opens without indexes.
bool MyStdOpen(const std::string& cFS, const rt::Value& cPath = {});
