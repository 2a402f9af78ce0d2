// The list and field forms of the formats that separate items by blanks and fields by a colon
// (MSBN, and after it Hugin and Netica): ( "a" "b" ), ( 1 2 3 ), name : value;, the nested
// tables of Hugin and Netica, and the writers' block opening. Each speaker's slot operation
// forwards to one of these, so the forms live once.
#pragma once

#include <functional>

#include "core/base/double_array.h"
#include "core/base/int_array.h"
#include "formats/file_format.h"
#include "formats/text/statement_reader.h"

class KVR_Dmatrix;
class KVR_network;
class KVR_stringArray;

namespace vorne {

// ( "a" "b" ... ): kNotReady for a list that is not ready; the strings follow each other
// without separators and each is appended (a refusal of the list is not looked at); "(" and
// ")" through Expect.
int ReadQuotedList(KVR_fileFormat& format, KVR_stringArray& list);
// ( n n ... ) of numbers (integers or reals) or of integers, appended; "(" and ")" through
// Expect, which logs a wrong token.
int ReadBlankNumberList(KVR_fileFormat& format, KVR_doubleArray& list);
int ReadBlankIntList(KVR_fileFormat& format, KVR_intArray& list);

// ( n n ... ): the numbers separated by one blank (KVR_FormatDouble, "%d"); flag as below.
int WriteBlankDoubleList(KVR_fileFormat& format, const KVR_doubleArray& list, int flag);
int WriteBlankIntList(KVR_fileFormat& format, const KVR_intArray& list, int flag);

// "(" then numbers (or identifiers) and parentheses nested to any depth up to the ")" that
// matches the first: every item appended in order of appearance. The nesting only finds the
// end (the shape of a table comes from the node's parents), and it is counted, never recursed
// into. With commas set, a "," may stand between any two items or lists. The end of the input
// answers kNoMoreTokens without a message; any other token is logged as "ERROR: '<token>' :
// Unexpected" (kSyntaxError) and left current.
int ReadNestedNumbers(StatementReader& reader, KVR_doubleArray& numbers, bool commas);
int ReadNestedIdentifiers(StatementReader& reader, KVR_stringArray& names, bool commas);

// Lists nested over the dimensions of sizes, the outer ones first, one list per index; the
// last entry of sizes is the length of the innermost lists, which writeRun(first, count) puts
// out for the cells first to first + count - 1 (in table order). Two lists of one level are
// parted by the separator and the indentation. Written without recursion: a table may have
// any number of dimensions of one index.
int WriteNestedLists(KVR_fileFormat& format, const KVR_intArray& sizes, const char* separator,
                     const std::function<void(int first, int count)>& writeRun);
// A table through WriteNestedLists: its dimensions but the last skip ones are the nesting, the
// innermost lists run along the dimension after them (with skip 1 a distribution over the
// node's outcomes, with skip 2 and a last dimension of one index along the last parent) and
// are written by the format's WriteDoubleList.
int WriteNestedTable(KVR_fileFormat& format, const KVR_Dmatrix& table, int skip,
                     const char* separator);

// ("a"  "b"): every item in double quotes, two blanks between items, nothing escaped; flag 0
// writes the items in use, any other value every allocated slot. Answers 0.
int WriteQuotedIdList(KVR_fileFormat& format, const KVR_stringArray& list, int flag);
// name : (1, 2); at line start; nothing for a null name.
int WriteColonIntListField(KVR_fileFormat& format, const char* name, const KVR_intArray& list,
                           int flag);
// name : value; at line start (the value quoted and escaped as asked); nothing when name or
// value is null.
int WriteColonStringField(KVR_fileFormat& format, const char* name, const char* value, int quote,
                          int escape);
// name { at line start, and the statements one level deeper; nothing for a null name.
int WriteBraceBlockStart(KVR_fileFormat& format, const char* name);

// Before an arc from parent to child is added from a file: kOutOfMemory when the child's table
// would pass the cells one table may hold (core/base/limits.h) once it gains the parent's
// outcomes, so that a few lines of a file cannot ask for gigabytes; else 0.
int CheckArcTableSize(const KVR_network& network, int parent, int child);

// 1 when no node of the network is a multi-attribute utility node, else 0: the foreign
// formats have no such node, and their writers refuse the network before opening a file.
int IsFreeOfMauNodes(const KVR_network& network);

}  // namespace vorne
