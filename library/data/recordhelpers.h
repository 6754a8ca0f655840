#pragma once
// Three operations on tables: emptying the current record, doing away with it
// after a question, and collecting one field's non-empty values.

#include <string>

#include "runtime/core/value.h"

// Empties every field of the current record (C and M blank, N 0, D empty,
// L false). Takes no lock: the caller holds the record. True.
bool kpBlankout();
// Asks whether to delete the record; on yes empties it (it stays in the table,
// not marked deleted) and moves to the next record, or the one before when it
// was the last, or the top when it was the only one. False when declined.
bool kpDelrec(const rt::Value& oOwner = {}, const rt::Value& nRowAdj = {}, const rt::Value& nColAdj = {});
// The non-empty values of field nFieldPos, sorted unless lSort is false. With
// lIsopen the table open under cAlias is read and left where it stood;
// otherwise cFilename is opened shared (under cAlias when given), read and
// closed. The work area current before is current again.
rt::ArrayPtr kpGetArray(const std::string& cFilename, int nFieldPos, const rt::Value& lSort = {},
                        const rt::Value& lIsopen = {}, const std::string& cAlias = {});
